// A tiny DVD-Video disc made once per test program by tests/support/make-test-disc: a
// folder and an ISO image, plus broken copies for the bad-input tests.
#pragma once

#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#ifndef QORVA_TEST_DISC_SCRIPT
#define QORVA_TEST_DISC_SCRIPT QORVA_TEST_DATA_DIR "/../support/make-test-disc"
#endif

struct TestDisc {
    TempFolder Folder;
    std::string Root;         // the disc folder (holds VIDEO_TS)
    std::string Iso;          // the same disc as an ISO image
    std::string NotADisc;     // a folder of ordinary files
    std::string TruncatedIso; // the image cut after its first 64 KB
    std::string DamagedIfo;   // a disc folder whose title set information is overwritten
    std::string EmptyTitle;   // a disc folder whose title table gives title 2 no chapters
    std::string NoChapters;   // a disc folder whose title table gives no title a chapter
    std::string NoTitles;     // a disc folder whose title table is empty, its length 0
    bool Made = false;
};

// Copies the disc folder to name and sets the chapter count of the given titles (from 1) in
// its title table (VIDEO_TS.IFO and its backup) to 0; with no titles given, the table's
// title count and length are set to 0 instead.
inline std::string CopyWithoutChapters(const TestDisc& d, const std::string& name, std::initializer_list<int> titles)
{
    namespace fs = std::filesystem;
    std::string root = d.Folder / name;
    fs::copy(d.Root, root, fs::copy_options::recursive);
    for (const char* file : {"VIDEO_TS.IFO", "VIDEO_TS.BUP"}) {
        std::fstream ifo(root + "/VIDEO_TS/" + file, std::ios::binary | std::ios::in | std::ios::out);
        unsigned char sector[4] = {};
        ifo.seekg(0xC4);  // the title table's sector
        ifo.read(reinterpret_cast<char*>(sector), 4);
        std::streamoff table = std::streamoff((sector[0] << 24) | (sector[1] << 16) | (sector[2] << 8) | sector[3]) * 2048;
        if (titles.size() == 0) {
            ifo.seekp(table);
            ifo.write(std::string(8, '\0').data(), 8);
        }
        for (int title : titles) {
            ifo.seekp(table + 8 + 12 * (title - 1) + 2);  // the entry's chapter count
            ifo.write("\0\0", 2);
        }
    }
    return root;
}

inline const TestDisc& Disc()
{
    static TestDisc disc;
    static bool started = [] {
        namespace fs = std::filesystem;
        TestDisc& d = disc;
        std::string command = std::string("bash ") + QORVA_TEST_DISC_SCRIPT + " " + d.Folder.Path + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return false;
        d.Root = d.Folder / "disc";
        d.Iso = d.Folder / "disc.iso";

        fs::create_directories(d.Folder / "plain");
        d.NotADisc = d.Folder / "plain";
        d.Folder.Write("plain/readme.txt", "not a disc");

        std::ifstream iso(d.Iso, std::ios::binary);
        std::string head(65536, '\0');
        iso.read(head.data(), head.size());
        d.TruncatedIso = d.Folder.Write("truncated.iso", head);

        d.DamagedIfo = d.Folder / "damaged";
        fs::copy(d.Root, d.DamagedIfo, fs::copy_options::recursive);
        for (const char* name : {"VTS_01_0.IFO", "VTS_01_0.BUP"}) {
            std::fstream ifo(d.DamagedIfo + "/VIDEO_TS/" + name, std::ios::binary | std::ios::in | std::ios::out);
            ifo.write(std::string(2048, '\xff').data(), 2048);
        }
        d.EmptyTitle = CopyWithoutChapters(d, "empty-title", {2});
        d.NoChapters = CopyWithoutChapters(d, "no-chapters", {1, 2});
        d.NoTitles = CopyWithoutChapters(d, "no-titles", {});
        d.Made = true;
        return true;
    }();
    (void)started;
    return disc;
}
