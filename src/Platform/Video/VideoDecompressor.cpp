// The video decompressor of AVI repair on libavcodec.
#include "Platform/Video/VideoDecompressor.h"

#include "qlib/Trace.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstring>

namespace {

uint32_t ReadLE32(std::span<const uint8_t> bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

constexpr size_t BitmapInfoHeaderSize = 40;

AVCodecID CodecIdOfFourcc(uint32_t fourcc)
{
    const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), nullptr};
    return av_codec_get_id(tables, fourcc);
}

// A codec context filled from the bitmap-info header as an AVI demuxer would fill it.
AVCodecContext* ContextFromBitmapInfo(std::span<const uint8_t> bitmapInfo, const AVCodec* codec, AVCodecID id)
{
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context)
        return nullptr;
    context->codec_type = AVMEDIA_TYPE_VIDEO;
    context->codec_id = id;
    context->width = int32_t(ReadLE32(bitmapInfo, 4));
    int32_t height = int32_t(ReadLE32(bitmapInfo, 8));
    context->height = height < 0 ? -height : height;
    context->bits_per_coded_sample = bitmapInfo[14] | bitmapInfo[15] << 8;
    context->codec_tag = ReadLE32(bitmapInfo, 16);
    if (bitmapInfo.size() > BitmapInfoHeaderSize) {
        size_t size = bitmapInfo.size() - BitmapInfoHeaderSize;
        context->extradata = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
        if (context->extradata) {
            std::memcpy(context->extradata, bitmapInfo.data() + BitmapInfoHeaderSize, size);
            context->extradata_size = int(size);
        }
    }
    return context;
}

void TraceLibraryMessage(void* object, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_WARNING || !TraceEnabled())
        return;
    char line[1024];
    int printPrefix = 1;
    av_log_format_line2(object, level, format, arguments, line, sizeof line, &printPrefix);
    std::string text = std::string("[TVideoDecompressor] ") + line;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    TraceLine(text);
}

} // namespace

void RouteVideoLibraryLogToTrace()
{
    av_log_set_callback(TraceLibraryMessage);
}

std::unique_ptr<TVideoDecompressor> TVideoDecompressor::Open(std::span<const uint8_t> bitmapInfo, std::string& error)
{
    if (bitmapInfo.size() < BitmapInfoHeaderSize) {
        error = "the video format is shorter than a bitmap-info header";
        return nullptr;
    }
    uint32_t fourcc = ReadLE32(bitmapInfo, 16);
    AVCodecID id = CodecIdOfFourcc(fourcc);
    const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
    if (!codec) {
        char name[5] = {char(fourcc), char(fourcc >> 8), char(fourcc >> 16), char(fourcc >> 24), 0};
        error = std::string("no decoder for the fourcc \"") + name + "\"";
        return nullptr;
    }
    std::unique_ptr<TVideoDecompressor> decompressor(new TVideoDecompressor);
    decompressor->Context = ContextFromBitmapInfo(bitmapInfo, codec, id);
    decompressor->Packet = av_packet_alloc();
    decompressor->Frame = av_frame_alloc();
    if (!decompressor->Context || !decompressor->Packet || !decompressor->Frame) {
        error = "out of memory";
        return nullptr;
    }
    AVCodecContext* context = decompressor->Context;
    // A damaged frame must fail rather than be concealed: that failure is what repair looks for.
    context->err_recognition = AV_EF_EXPLODE | AV_EF_BITSTREAM | AV_EF_BUFFER;
    // One thread: libavcodec's frame threads abort the process on some damaged MPEG-4 frames
    // (an assertion in its decode loop), and a repair meets damaged frames by design.
    context->thread_count = 1;
    int result = avcodec_open2(context, codec, nullptr);
    if (result < 0) {
        error = std::string("cannot open the ") + codec->name + " decoder: " + ErrorText(result);
        return nullptr;
    }
    return decompressor;
}

TVideoDecompressor::~TVideoDecompressor()
{
    avcodec_free_context(&Context);
    av_packet_free(&Packet);
    av_frame_free(&Frame);
}

void TVideoDecompressor::Decompress(std::span<const uint8_t> frame, int64_t tag, std::vector<TFailure>& failures)
{
    if (frame.empty())
        return;
    // Without a buffer reference in the packet, libavcodec copies what it keeps.
    Padded.assign(frame.begin(), frame.end());
    Padded.resize(frame.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    av_packet_unref(Packet);
    Packet->data = Padded.data();
    Packet->size = int(frame.size());
    // The tag comes back on the picture decoded from this frame.
    Packet->pts = Packet->dts = tag;
    int result = avcodec_send_packet(Context, Packet);
    if (result == AVERROR(EAGAIN)) {  // pictures are waiting to be taken first
        ReceivePictures(tag, failures);
        result = avcodec_send_packet(Context, Packet);
    }
    av_packet_unref(Packet);
    if (result < 0)
        failures.push_back({tag, result});
    if (result == AVERROR(EAGAIN)) {
        // A decoder that takes no input would fail every later frame: start it afresh.
        avcodec_flush_buffers(Context);
        return;
    }
    // Decoding one thread, libavcodec decodes the frame right here: an error now is this
    // frame's, while a picture may be an earlier frame's (pictures leave in display order).
    ReceivePictures(tag, failures);
}

void TVideoDecompressor::ReceivePictures(int64_t tag, std::vector<TFailure>& failures)
{
    // Each call of the decoder yields a bounded number of pictures; the bound only guards
    // against a decoder that keeps answering with errors.
    for (int round = 0; round < 64; ++round) {
        int result = avcodec_receive_frame(Context, Frame);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        if (result < 0) {
            failures.push_back({tag, result});
            continue;
        }
        if (Frame->decode_error_flags)
            failures.push_back({PictureTag(), AVERROR_INVALIDDATA});
        av_frame_unref(Frame);
    }
}

int64_t TVideoDecompressor::PictureTag() const
{
    return Frame->pts != AV_NOPTS_VALUE ? Frame->pts : Frame->pkt_dts;
}

void TVideoDecompressor::Finish(std::vector<TFailure>& failures)
{
    // The pictures held back for reordering: only their own damage is left to tell (an error
    // of the drain itself belongs to no frame).
    if (avcodec_send_packet(Context, nullptr) >= 0)
        ReceivePictures(NoFrame, failures);
    avcodec_flush_buffers(Context);
}

std::string TVideoDecompressor::CodecName() const
{
    return Context && Context->codec ? Context->codec->name : "";
}

bool TVideoDecompressor::KeyFramesStartAfresh() const
{
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(Context->codec_id);
    if (descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY))
        return true;
    switch (Context->codec_id) {
    // Their key frames are intra pictures that nothing behind them skips over: the B-frames
    // stored after one and shown before it are dropped silently by a decoder started there.
    // (H.264 and its kin are left out: a recovery point may have frames behind it that refer
    // to the pictures before it, and a fresh decoder would call them broken.)
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_MSMPEG4V1:
    case AV_CODEC_ID_MSMPEG4V2:
    case AV_CODEC_ID_MSMPEG4V3:
    case AV_CODEC_ID_H263:
    case AV_CODEC_ID_H263P:
    case AV_CODEC_ID_WMV1:
    case AV_CODEC_ID_WMV2:
    case AV_CODEC_ID_FLV1:
        return true;
    default:
        return false;
    }
}

std::string TVideoDecompressor::ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

TVideoKeyFrameRule::TVideoKeyFrameRule(std::span<const uint8_t> bitmapInfo)
{
    if (bitmapInfo.size() < BitmapInfoHeaderSize)
        return;
    AVCodecID id = CodecIdOfFourcc(ReadLE32(bitmapInfo, 16));
    if (id == AV_CODEC_ID_NONE)
        return;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(id);
    if (descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY)) {
        IntraOnly = true;
        return;
    }
    // Only parsers that read the picture type or the key flag from the picture header; the
    // others merely split frames and would call every frame a key frame.
    switch (id) {
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC:
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO:
    case AV_CODEC_ID_VC1:
        break;
    default:
        return;
    }
    Context = ContextFromBitmapInfo(bitmapInfo, nullptr, id);
    Parser = Context ? av_parser_init(id) : nullptr;
    if (Parser)
        Parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
}

TVideoKeyFrameRule::~TVideoKeyFrameRule()
{
    if (Parser)
        av_parser_close(Parser);
    avcodec_free_context(&Context);
}

int TVideoKeyFrameRule::IsKeyFrame(std::span<const uint8_t> frame)
{
    if (IntraOnly)
        return frame.empty() ? 0 : 1;
    if (!Parser || frame.empty())
        return Parser ? 0 : -1;
    Padded.assign(frame.begin(), frame.end());
    Padded.resize(frame.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    Parser->key_frame = -1;
    Parser->pict_type = AV_PICTURE_TYPE_NONE;
    uint8_t* output = nullptr;
    int outputSize = 0;
    av_parser_parse2(Parser, Context, &output, &outputSize, Padded.data(), int(frame.size()), AV_NOPTS_VALUE,
                     AV_NOPTS_VALUE, 0);
    if (Parser->key_frame != -1)
        return Parser->key_frame == 1 ? 1 : 0;
    return Parser->pict_type == AV_PICTURE_TYPE_I ? 1 : 0;
}
