/*
 * Compresses page files at the highest Brotli quality and window size in text mode, and expands
 * them again by streaming through a fixed 16 KiB buffer. Each function returns either the bytes or
 * a message saying what failed.
 */
#include "shell/brotli_codec.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <memory>

namespace norvik::shell {

std::expected<std::vector<std::uint8_t>, std::string> brotli_compress(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()));
    // When the size bound comes back zero, the buffer still gets 16 bytes, so out.data() points at
    // real storage for the encoder to write into.
    if (out.empty()) out.resize(16);
    size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_TEXT, bytes.size(),
                               bytes.data(), &size, out.data())) {
        return std::unexpected("brotli compression failed");
    }
    out.resize(size);
    return out;
}

std::expected<std::vector<std::uint8_t>, std::string> brotli_decompress(std::span<const std::uint8_t> bytes) {
    const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state) return std::unexpected("brotli decoder unavailable");
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[16384];
    size_t avail_in = bytes.size();
    const std::uint8_t* next_in = bytes.data();
    for (;;) {
        size_t avail_out = sizeof chunk;
        std::uint8_t* next_out = chunk;
        const auto result =
            BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        // The bytes written this round, from chunk up to next_out, are appended before the result
        // is checked, so the last partial chunk is kept on success.
        out.insert(out.end(), chunk, next_out);
        if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
        // All input was handed over at once, so a request for more means the stream ended early.
        // An empty input also ends here.
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return std::unexpected("brotli data is truncated");
        return std::unexpected(std::string("brotli data is corrupt: ") +
                               BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())));
    }
}

}  // namespace norvik::shell
