// The game files of the demo machine, as players have them.
#include "manager.hpp"

namespace norvik::winsim {

// A raw string literal, so every character up to the closing delimiter is kept: the text starts
// with its first seta line and ends with a newline. Each line is a seta followed by a quoted name
// and a quoted value. install_demo_fivem writes it unchanged to the roaming folder, so its lines
// end in LF.
const char* const demo_fivem_cfg = R"cfg(seta "cl_drawFPS" "0"
seta "profile_sfxVolume" "8"
seta "profile_musicVolume" "0"
seta "ui_updateChannel" "production"
seta "str_maxVehicleTextureRes" "2048"
seta "net_showCommands" "false"
)cfg";

// Also a raw literal, kept byte for byte, with a blank line after the XML declaration and a
// newline after the closing Settings tag. Its lines end in LF here. install_demo_fivem passes it
// through with_crlf before writing, so the file on the machine has CRLF line ends.
const char* const demo_gta5_settings_xml = R"xml(<?xml version="1.0" encoding="UTF-8"?>

<Settings>
  <version value="27" />
  <configSource>SMC_AUTO</configSource>
  <graphics>
    <Tessellation value="3" />
    <LodScale value="1.000000" />
    <PedLodBias value="0.200000" />
    <VehicleLodBias value="0.000000" />
    <ShadowQuality value="3" />
    <ReflectionQuality value="3" />
    <ReflectionMSAA value="0" />
    <SSAO value="2" />
    <AnisotropicFiltering value="16" />
    <MSAA value="0" />
    <MSAAFragments value="0" />
    <MSAAQuality value="0" />
    <SamplingMode value="0" />
    <TextureQuality value="2" />
    <ParticleQuality value="2" />
    <WaterQuality value="2" />
    <GrassQuality value="3" />
    <ShaderQuality value="2" />
    <Shadow_SoftShadows value="4" />
    <UltraShadows_Enabled value="false" />
    <Shadow_ParticleShadows value="true" />
    <Shadow_Distance value="1.000000" />
    <Shadow_LongShadows value="false" />
    <Reflection_MipBlur value="true" />
    <FXAA_Enabled value="true" />
    <TXAA_Enabled value="false" />
    <Lighting_FogVolumes value="true" />
    <Shader_SSA value="true" />
    <DX_Version value="2" />
    <CityDensity value="1.000000" />
    <PedVarietyMultiplier value="1.000000" />
    <VehicleVarietyMultiplier value="1.000000" />
    <PostFX value="3" />
    <DoF value="true" />
    <HdStreamingInFlight value="false" />
    <MaxLodScale value="0.000000" />
    <MotionBlurStrength value="0.000000" />
  </graphics>
  <system>
    <numBytesPerReplayBlock value="9000000" />
    <numReplayBlocks value="36" />
    <maxSizeOfStreamingReplay value="1024" />
    <maxFileStoreSize value="65536" />
  </system>
  <audio>
    <Audio3d value="false" />
  </audio>
  <video>
    <AdapterIndex value="0" />
    <OutputIndex value="0" />
    <ScreenWidth value="2560" />
    <ScreenHeight value="1440" />
    <RefreshRate value="144" />
    <Windowed value="0" />
    <VSync value="0" />
    <Stereo value="0" />
    <Convergence value="0.100000" />
    <Separation value="1.000000" />
    <PauseOnFocusLoss value="1" />
    <AspectRatio value="0" />
  </video>
  <VideoCardDescription>NVIDIA GeForce RTX 3070</VideoCardDescription>
</Settings>
)xml";

}  // namespace norvik::winsim
