/*
 * Compile-time tables. Each of three presets pairs settings.xml keys with fivem.cfg console
 * variables through spans over the arrays in preset_values, so the presets hold no copies. Five
 * video-memory tiers, ordered by falling min_mb, are what vram_budget_convars picks from with its
 * first tier whose min_mb the size reaches.
 */
#pragma once
// The three graphics presets and the texture budget tiers by video memory.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace norvik::setup {

using Setting = std::pair<std::string_view, std::string_view>;  // key or name, value

// id is what find_preset matches and what apply_preset stores as the session's "preset". The spans
// differ in length, 16, 16 and 12 settings, and only the listed keys are ever edited.
struct GraphicsPreset {
    std::string_view id;
    std::string_view label;
    std::string_view description;
    std::span<const Setting> settings;  // settings.xml, in order
    std::span<const Setting> convars;   // fivem.cfg, in order
};

namespace preset_values {

inline constexpr std::array<Setting, 16> potato_settings{{
    {"ShadowQuality", "0"},       {"ReflectionQuality", "0"},  {"SSAO", "0"},
    {"PostFX", "0"},              {"ParticleQuality", "0"},    {"GrassQuality", "0"},
    {"WaterQuality", "0"},        {"ShaderQuality", "0"},      {"Tessellation", "0"},
    {"LodScale", "0.500000"},     {"PedLodBias", "0.200000"},  {"VehicleLodBias", "0.200000"},
    {"MSAA", "0"},                {"TXAA_Enabled", "false"},   {"DoF", "false"},
    {"MotionBlurStrength", "0.000000"},
}};
inline constexpr std::array<Setting, 16> balanced_settings{{
    {"ShadowQuality", "1"},       {"ReflectionQuality", "1"},  {"SSAO", "1"},
    {"PostFX", "1"},              {"ParticleQuality", "1"},    {"GrassQuality", "1"},
    {"WaterQuality", "1"},        {"ShaderQuality", "1"},      {"Tessellation", "1"},
    {"LodScale", "0.750000"},     {"PedLodBias", "0.500000"},  {"VehicleLodBias", "0.500000"},
    {"MSAA", "0"},                {"TXAA_Enabled", "false"},   {"DoF", "false"},
    {"MotionBlurStrength", "0.000000"},
}};
// MSAA, TXAA_Enabled, DoF and MotionBlurStrength are absent here, so applying Quality leaves
// whatever values settings.xml already holds for them instead of resetting them.
inline constexpr std::array<Setting, 12> quality_settings{{
    {"ShadowQuality", "2"},       {"ReflectionQuality", "2"},  {"SSAO", "1"},
    {"PostFX", "2"},              {"ParticleQuality", "1"},    {"GrassQuality", "1"},
    {"WaterQuality", "1"},        {"ShaderQuality", "2"},      {"Tessellation", "2"},
    {"LodScale", "1.000000"},     {"PedLodBias", "0.800000"},  {"VehicleLodBias", "0.800000"},
}};

// The three presets list the same convars in the same order, and apply_cfg_convars reports changes
// in that order.
inline constexpr std::array<Setting, 3> potato_convars{{
    {"str_maxVehicleTextureRes", "512"},
    {"str_maxVehicleTextureResRgba", "256"},
    {"vid_budgetScale", "0"},
}};
inline constexpr std::array<Setting, 3> balanced_convars{{
    {"str_maxVehicleTextureRes", "1024"},
    {"str_maxVehicleTextureResRgba", "512"},
    {"vid_budgetScale", "6"},
}};
inline constexpr std::array<Setting, 3> quality_convars{{
    {"str_maxVehicleTextureRes", "2048"},
    {"str_maxVehicleTextureResRgba", "1024"},
    {"vid_budgetScale", "12"},
}};

}  // namespace preset_values

// find_preset takes the first preset whose id matches, so a repeated id would hide the later
// entry.
inline constexpr std::array<GraphicsPreset, 3> GRAPHICS_PRESETS{{
    {"potato", "Potato", "Maximum FPS. Everything visual that costs frames goes to minimum.",
     preset_values::potato_settings, preset_values::potato_convars},
    {"balanced", "Balanced", "Solid FPS with the game still looking like GTA. Recommended start.",
     preset_values::balanced_settings, preset_values::balanced_convars},
    {"quality", "Quality", "Looks first, smoothness second. For strong PCs that still stutter.",
     preset_values::quality_settings, preset_values::quality_convars},
}};

// One texture budget tier: met by at least min_mb of video memory.
struct VramBudgetTier {
    // Compared as vram_mb >= min_mb from the top. The last tier's 0 guarantees a match, which
    // vram_budget_convars relies on when it reads the found tier without an end check.
    std::uint64_t min_mb;
    // Worked case: 8192 MB fails 12000, meets 7500, and gives vid_budgetScale "10" with texture
    // limits "2048" and "1024".
    std::string_view budget_scale;
    std::string_view texture_res;
    std::string_view texture_res_rgba;
};

// Tested from the top.
inline constexpr std::array<VramBudgetTier, 5> VRAM_BUDGET_TIERS{{
    {12000, "12", "4096", "2048"},
    {7500, "10", "2048", "1024"},
    {5500, "7", "2048", "1024"},
    {3500, "4", "1024", "512"},
    {0, "0", "512", "256"},
}};

// The console variables for a video-memory size, vid_budgetScale first.
std::vector<Setting> vram_budget_convars(std::uint64_t vram_mb);

}  // namespace norvik::setup
