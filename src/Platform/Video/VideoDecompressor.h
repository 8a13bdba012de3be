// The video decompressor of AVI repair: decodes the compressed frames of one video stream
// through libavcodec in stream order and tells which frames do not decode.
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

    // A frame that did not decode: the caller's tag of it (NoFrame when the decoder failed
    // outside any frame) and the negative libav error code.
    static constexpr int64_t NoFrame = -1;
    struct TFailure {
        int64_t Tag;
        int Code;
    };

    // Decodes the next frame of the stream (decoder state carries over from earlier frames) and
    // adds to failures the frames found not to decode: this one, or an earlier one whose picture
    // the decoder held back for reordering. An empty frame (a dropped frame) decodes trivially.
    void Decompress(std::span<const uint8_t> frame, int64_t tag, std::vector<TFailure>& failures);
    // The end of the stream: adds the verdicts on the frames still in the decoder.
    void Finish(std::vector<TFailure>& failures);

    std::string CodecName() const;
    // True when a decoder started afresh at a key frame decodes what follows as well as one that
    // decoded the stream from its start: no later frame refers back across a key frame.
    bool KeyFramesStartAfresh() const;
    static std::string ErrorText(int code);

private:
    TVideoDecompressor() = default;
    // Takes the decoded pictures out; an error is the frame tagged tag's.
    void ReceivePictures(int64_t tag, std::vector<TFailure>& failures);
    // The tag of the frame the picture in Frame was decoded from.
    int64_t PictureTag() const;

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
