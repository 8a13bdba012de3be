// Short media clips made once per test program with gst-launch-1.0: a video+audio AVI
// (MPEG-4 + MP3), an MP3, an AC3 in Matroska, files with undecodable streams and junk; films
// with sparse key frames and phone videos with a turned picture, made on first use.
#pragma once

#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

struct MediaClips {
    TempFolder Folder;
    std::string VideoAvi;      // 320x240 MPEG-4 at 25 fps + MP3 stereo, 2 s
    std::string AudioMp3;      // MP3 with a Xing header, 2 s
    std::string Ac3;           // AC3 stereo in Matroska, about 2 s
    std::string PartialAvi;    // VideoAvi with an unknown video fourcc: the audio still plays
    std::string UnsupportedAvi;// video only, unknown fourcc: nothing can play
    std::string EmptyAvi;      // zero bytes
    std::string TextAvi;       // a text file named .avi
    bool Made = false;
};

inline bool MakeClip(const std::string& pipeline)
{
    std::string command = "gst-launch-1.0 -q " + pipeline + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Copies a file with every "DIVX"/"divx" fourcc replaced by a code no decoder knows.
inline bool CopyWithUnknownFourcc(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string data = bytes.str();
    int replaced = 0;
    for (const char* code : {"DIVX", "divx"})
        for (size_t at = data.find(code); at != std::string::npos; at = data.find(code, at + 4), ++replaced)
            data.replace(at, 4, "QRVZ");
    std::ofstream(to, std::ios::binary) << data;
    return replaced > 0;
}

inline const MediaClips& Clips()
{
    static MediaClips clips;
    static bool started = [] {
        MediaClips& c = clips;
        const TempFolder& f = c.Folder;
        c.VideoAvi = f / "video.avi";
        c.AudioMp3 = f / "audio.mp3";
        c.Ac3 = f / "ac3.mka";
        c.PartialAvi = f / "partial.avi";
        c.UnsupportedAvi = f / "unsupported.avi";
        std::string videoOnly = f / "videoonly.avi";
        c.EmptyAvi = f.Write("empty.avi", "");
        c.TextAvi = f.Write("text.avi", "This is not a film.\nJust some text.\n");
        c.Made =
            MakeClip("videotestsrc num-buffers=50 ! video/x-raw,width=320,height=240,framerate=25/1 ! avenc_mpeg4 ! "
                     "queue ! avimux name=m ! filesink location=" + ShellQuote(c.VideoAvi) +
                     " audiotestsrc num-buffers=86 ! audio/x-raw,rate=44100,channels=2 ! lamemp3enc ! "
                     "mpegaudioparse ! queue ! m.") &&
            MakeClip("audiotestsrc num-buffers=86 ! audio/x-raw,rate=44100,channels=2 ! lamemp3enc ! xingmux ! "
                     "filesink location=" + ShellQuote(c.AudioMp3)) &&
            MakeClip("audiotestsrc num-buffers=94 ! audio/x-raw,rate=48000,channels=2 ! avenc_ac3 ! ac3parse ! "
                     "matroskamux ! filesink location=" + ShellQuote(c.Ac3)) &&
            MakeClip("videotestsrc num-buffers=25 ! video/x-raw,width=320,height=240,framerate=25/1 ! avenc_mpeg4 ! "
                     "avimux ! filesink location=" + ShellQuote(videoOnly)) &&
            CopyWithUnknownFourcc(c.VideoAvi, c.PartialAvi) && CopyWithUnknownFourcc(videoOnly, c.UnsupportedAvi);
        return true;
    }();
    (void)started;
    return clips;
}

// 30 s films whose key frames are far apart: every 10 s, or only the first.
struct SparseKeyFrameFilms {
    TempFolder Folder;
    std::string TenSecondsAvi, TenSecondsMkv, OneKeyFrameMkv;
    bool Made = false;

    SparseKeyFrameFilms()
    {
        const std::string source = "videotestsrc num-buffers=750 pattern=ball ! video/x-raw,width=96,height=64,framerate=25/1 ! ";
        TenSecondsAvi = Folder / "ten.avi";
        TenSecondsMkv = Folder / "ten.mkv";
        OneKeyFrameMkv = Folder / "one.mkv";
        Made = MakeClip(source + "avenc_mpeg4 gop-size=250 ! avimux ! filesink location=" + ShellQuote(TenSecondsAvi)) &&
               MakeClip(source + "x264enc speed-preset=ultrafast key-int-max=250 option-string=scenecut=0 ! "
                                 "matroskamux ! filesink location=" + ShellQuote(TenSecondsMkv)) &&
               MakeClip(source + "x264enc speed-preset=ultrafast key-int-max=1000 option-string=scenecut=0 ! "
                                 "matroskamux ! filesink location=" + ShellQuote(OneKeyFrameMkv));
    }
};

inline const SparseKeyFrameFilms& SparseKeyFrames()
{
    static SparseKeyFrameFilms films;
    return films;
}

// Writes the display matrix a phone records for a picture turned by degrees (0, 90, 180 or 270
// clockwise) into the first track header of an MP4 made by mp4mux.
inline bool SetDisplayRotation(const std::string& path, int degrees)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::string data = bytes.str();
    size_t box = data.find("tkhd");
    if (box == std::string::npos || box < 4 || data[box + 4] != 0)  // version 0 only
        return false;
    // After size, type, version, flags, four times, two reserved words, layer, group, volume.
    size_t matrix = box - 4 + 8 + 4 + 20 + 8 + 8;
    int cosine = degrees == 0 ? 1 : degrees == 180 ? -1 : 0;
    int sine = degrees == 90 ? 1 : degrees == 270 ? -1 : 0;
    const int values[4] = {cosine, sine, -sine, cosine};  // a, b, c, d in 16.16 fixed point
    const size_t offsets[4] = {0, 4, 12, 16};
    for (int i = 0; i < 4; ++i) {
        uint32_t fixed = uint32_t(values[i] * 65536);
        for (int byte = 0; byte < 4; ++byte)
            data[matrix + offsets[i] + byte] = char(fixed >> (24 - 8 * byte));
    }
    file.seekp(0);
    file.write(data.data(), std::streamsize(data.size()));
    return bool(file);
}

// A 320x240 colour-bar MP4 as a phone records it, upright and with its picture turned by a
// display matrix of 90, 180 and 270 degrees.
struct PhoneVideos {
    TempFolder Folder;
    std::string Turned[4];  // by 0, 90, 180, 270 degrees
    bool Made = false;

    PhoneVideos()
    {
        Made = MakeClip("videotestsrc num-buffers=50 pattern=smpte ! "
                        "video/x-raw,format=I420,width=320,height=240,framerate=25/1 ! "
                        "x264enc speed-preset=ultrafast ! mp4mux ! filesink location=" + ShellQuote(Folder / "0.mp4"));
        for (int quarter = 0; quarter < 4 && Made; ++quarter) {
            Turned[quarter] = Folder / (std::to_string(quarter * 90) + ".mp4");
            if (quarter > 0)
                std::filesystem::copy_file(Turned[0], Turned[quarter]);
            Made = SetDisplayRotation(Turned[quarter], quarter * 90);
        }
    }
};

inline const PhoneVideos& Phone()
{
    static PhoneVideos videos;
    return videos;
}

// A 2 s Matroska film with two audio tracks named by their tags (0: Polish "Polski", silent;
// 1: English "Director's commentary", a 440 Hz tone) and an SRT subtitle stream, made by ffmpeg.
struct TwoTrackFilm {
    TempFolder Folder;
    std::string File = Folder / "two-tracks.mkv";
    bool Made = false;

    TwoTrackFilm()
    {
        std::string subtitles = Folder.Write("film.srt", "1\n00:00:00,000 --> 00:00:01,900\nEmbedded words\n");
        std::string command =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=25:d=2 "
            "-f lavfi -i anullsrc=r=48000:cl=mono -f lavfi -i sine=frequency=440:sample_rate=48000 -i " +
            ShellQuote(subtitles) +
            " -map 0 -map 1 -map 2 -map 3 -t 2 -c:v libx264 -preset ultrafast -c:a libvorbis -c:s srt "
            "-metadata:s:a:0 language=pol -metadata:s:a:0 title=Polski -metadata:s:a:1 language=eng "
            "-metadata:s:a:1 \"title=Director's commentary\" " + ShellQuote(File) + " >/dev/null 2>&1";
        Made = std::system(command.c_str()) == 0;
    }
};

inline const TwoTrackFilm& TwoTracks()
{
    static TwoTrackFilm film;
    return film;
}
