// The video decompressor of AVI repair: decodes the compressed frames of one video stream
// through libavcodec, one frame at a time in stream order, and reports whether each decodes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVCodecParserContext;
struct AVFrame;
struct AVPacket;

class TVideoDecompressor {
public:
    // Opens a decoder for the stream described by bitmapInfo: a bitmap-info header (40 bytes,
    // the fourcc in biCompression) followed by any codec data. nullptr when no decoder exists
    // for the fourcc or it fails to open; error then says why.
    static std::unique_ptr<TVideoDecompressor> Open(std::span<const uint8_t> bitmapInfo, std::string& error);
    ~TVideoDecompressor();
    TVideoDecompressor(const TVideoDecompressor&) = delete;
    TVideoDecompressor& operator=(const TVideoDecompressor&) = delete;

    // Decodes the next frame of the stream (decoder state carries over from earlier frames).
    // 0 when it decodes, else a negative libav error code. An empty frame (a dropped frame)
    // decodes trivially.
    int Decompress(std::span<const uint8_t> frame);

    std::string CodecName() const;
    static std::string ErrorText(int code);

private:
    TVideoDecompressor() = default;
    AVCodecContext* Context = nullptr;
    AVPacket* Packet = nullptr;
    AVFrame* Frame = nullptr;
    std::vector<uint8_t> Padded;  // the frame with libavcodec's zeroed tail
};

// Sends libavcodec's own messages ("header damaged", ...) to the trace instead of standard
// error. Process-wide: programs call it when nothing else in them owns libav's log.
void RouteVideoLibraryLogToTrace();

// Tells key frames of one video stream from their data, the way the codec's own parser in
// libavcodec reads the picture header (MPEG-4 Part 2: the VOP coding type; H.264/HEVC: IDR
// and recovery points); frames of intra-only codecs (MJPEG, raw) are all key frames.
class TVideoKeyFrameRule {
public:
    explicit TVideoKeyFrameRule(std::span<const uint8_t> bitmapInfo);
    ~TVideoKeyFrameRule();
    TVideoKeyFrameRule(const TVideoKeyFrameRule&) = delete;
    TVideoKeyFrameRule& operator=(const TVideoKeyFrameRule&) = delete;

    // True when the codec of the stream tells key frames apart (else IsKeyFrame says -1).
    bool Known() const { return IntraOnly || Parser; }
    // 1 for a key frame, 0 for a predicted one, -1 when the codec gives no answer.
    int IsKeyFrame(std::span<const uint8_t> frame);

private:
    bool IntraOnly = false;
    AVCodecContext* Context = nullptr;
    AVCodecParserContext* Parser = nullptr;
    std::vector<uint8_t> Padded;
};
