// The PDF export on the targets an unlucky machine offers: a pipe without a reader, a folder
// that refuses new files, a file with two names, a nearly full disk, a Windows-1252 name, a
// removed current folder; and processes ended in the middle of an export.
#include "TQRPDFDocumentFilter.h"

#include "OutputFile.h"

#include "AnsiText.h"
#include "AsNobody.h"
#include "Exceptions.h"
#include "PdfTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

// These targets are the POSIX ones (pipes, permissions, links, mounts, signals); the Windows
// program's own are tested in tests/windows.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavelo::report;
using namespace tavelo::report::testing;
using tavelo::Utf8ToAnsi;

namespace {

namespace fs = std::filesystem;

// Exports `pages` to `path`; the error's message, or "" on success.
std::string ExportTo(const std::string& path, const std::vector<Page>& pages = QuotePages(2)) {
    try {
        TQRPDFDocumentFilter filter(path);
        filter.SetCreationDate({2024, 5, 17, 14, 30, 5});
        filter.Start(2100, 2970, ReportFont{});
        for (const Page& p : pages) filter.AddPage(p);
        filter.Finish();
    } catch (const EFCreateError& e) {
        return e.Message();
    }
    return "";
}

std::string Document(const std::vector<Page>& pages = QuotePages(2)) {
    TQRPDFDocumentFilter filter("");
    filter.SetCreationDate({2024, 5, 17, 14, 30, 5});
    filter.Start(2100, 2970, ReportFont{});
    for (const Page& p : pages) filter.AddPage(p);
    filter.Finish();
    return filter.MemoryOutput();
}

using tavelo::testing::AsNobody;

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

struct TargetCase {
    const char* name;
    // Prepares the scratch folder (also the current folder) and does the export; returns the
    // error's message or "".
    std::function<std::string(const ScratchDir&)> run;
    std::function<std::string(const ScratchDir&)> message;  // expected; "" for a PDF
    std::function<void(const ScratchDir&)> check;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class PdfTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(PdfTarget, GivesThePdfOrAClearError) {
    const TargetCase& c = GetParam();
    ScratchDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const auto cwd = fs::current_path();
    fs::current_path(dir.path());
    const std::string message = c.run(dir);
    fs::current_path(cwd);
    EXPECT_EQ(message, c.message(dir));
    if (c.check) c.check(dir);
}

const std::string& Pdf() {
    static const std::string pdf = Document();
    return pdf;
}

INSTANTIATE_TEST_SUITE_P(
    PdfDocumentFilter, PdfTarget,
    ::testing::Values(
        // Opening a pipe for writing waits for a reader: opened without waiting, it is an error now.
        TargetCase{"PipeWithoutReader",
                   [](const ScratchDir& d) {
                       ::mkfifo((d / "pipe.pdf").c_str(), 0666);
                       return ExportTo("pipe.pdf");
                   },
                   [](const ScratchDir& d) {
                       return "Cannot create file \"" + (d / "pipe.pdf") + "\". No such device or address";
                   },
                   [](const ScratchDir& d) { EXPECT_EQ(Names(d.path()), std::vector<std::string>{"pipe.pdf"}); }},
        TargetCase{"PipeWithReader",
                   [](const ScratchDir& d) {
                       ::mkfifo((d / "pipe.pdf").c_str(), 0666);
                       Shell("cat " + Quote(d / "pipe.pdf") + " > " + Quote(d / "read.pdf") + " &");
                       for (int i = 0; i < 200 && !fs::exists(d / "read.pdf"); ++i) ::usleep(10000);
                       std::string message;
                       for (int i = 0; i < 200; ++i) {  // until cat has opened its end
                           message = ExportTo("pipe.pdf");
                           if (message.find("No such device") == std::string::npos) break;
                           ::usleep(10000);
                       }
                       return message;
                   },
                   [](const ScratchDir&) { return std::string(); },
                   [](const ScratchDir& d) {
                       for (int i = 0; i < 300 && ReadFile(d / "read.pdf") != Pdf(); ++i) ::usleep(10000);
                       EXPECT_EQ(ReadFile(d / "read.pdf"), Pdf());
                   }},
        // Replaced in place: the folder takes no new file, the file itself may be written.
        TargetCase{"ReadOnlyFolderWithWritableFile",
                   [](const ScratchDir& d) {
                       fs::create_directory(d / "ro");
                       WriteFile(d / "ro/q.pdf", "old");
                       ::chmod((d / "ro/q.pdf").c_str(), 0666);
                       ::chmod((d / "ro").c_str(), 0555);
                       return AsNobody([&] { return ExportTo("ro/q.pdf"); });
                   },
                   [](const ScratchDir&) { return std::string(); },
                   [](const ScratchDir& d) {
                       EXPECT_EQ(ReadFile(d / "ro/q.pdf"), Pdf());
                       EXPECT_EQ(Names(d / "ro"), std::vector<std::string>{"q.pdf"});
                   }},
        TargetCase{
            "ReadOnlyFolderWithReadOnlyFile",
            [](const ScratchDir& d) {
                fs::create_directory(d / "ro");
                WriteFile(d / "ro/q.pdf", "old");
                ::chmod((d / "ro/q.pdf").c_str(), 0444);
                ::chmod((d / "ro").c_str(), 0555);
                return AsNobody([&] { return ExportTo("ro/q.pdf"); });
            },
            [](const ScratchDir& d) { return "Cannot create file \"" + (d / "ro/q.pdf") + "\". Permission denied"; },
            [](const ScratchDir& d) { EXPECT_EQ(ReadFile(d / "ro/q.pdf"), "old"); }},
        // Both names show the new document: the file itself is rewritten.
        TargetCase{"HardLinkedFile",
                   [](const ScratchDir& d) {
                       WriteFile(d / "q.pdf", "old");
                       fs::create_hard_link(d / "q.pdf", d / "other.pdf");
                       return ExportTo("q.pdf");
                   },
                   [](const ScratchDir&) { return std::string(); },
                   [](const ScratchDir& d) {
                       EXPECT_EQ(ReadFile(d / "q.pdf"), Pdf());
                       EXPECT_EQ(ReadFile(d / "other.pdf"), Pdf());
                       EXPECT_EQ(Inode(d / "q.pdf"), Inode(d / "other.pdf"));
                   }},
        // The name on disk is the one the user typed; the message shows it too.
        TargetCase{"Windows1252Name", [](const ScratchDir&) { return ExportTo(Utf8ToAnsi("Orçamento-João.pdf")); },
                   [](const ScratchDir&) { return std::string(); },
                   [](const ScratchDir& d) {
                       EXPECT_EQ(Names(d.path()), std::vector<std::string>{"Orçamento-João.pdf"});
                       EXPECT_EQ(ReadFile(d / "Orçamento-João.pdf"), Pdf());
                   }},
        TargetCase{"Windows1252NameInAMissingFolder",
                   [](const ScratchDir&) { return ExportTo(Utf8ToAnsi("Pasta São Paulo/Orçamento.pdf")); },
                   [](const ScratchDir& d) {
                       return Utf8ToAnsi("Cannot create file \"" + (d / "Pasta São Paulo/Orçamento.pdf") +
                                         "\". No such file or directory");
                   },
                   nullptr},
        TargetCase{"RemovedCurrentFolder",
                   [](const ScratchDir& d) {
                       fs::create_directory(d / "gone");
                       fs::current_path(d / "gone");
                       fs::remove(d / "gone");
                       return ExportTo("out.pdf");
                   },
                   [](const ScratchDir& d) {
                       return "Cannot create file \"" + (d / "gone/out.pdf") + "\". No such file or directory";
                   },
                   [](const ScratchDir& d) { EXPECT_TRUE(fs::is_empty(d.path())); }}),
    [](const auto& param) { return std::string(param.param.name); });

// A small file system holding the old document: there is room for the new one, not for both.
TEST(PdfDocumentFilter, NearlyFullDiskRewritesTheFileInPlace) {
    ScratchDir dir;
    const std::string mount = dir / "small";
    fs::create_directory(mount);
    if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=200k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mount};
    std::vector<Page> pages = QuotePages(2);
    std::string pdf = Document(pages);
    while (pdf.size() < 160 * 1024) {
        pages.push_back(QuotePage(false));
        pdf = Document(pages);
    }
    ASSERT_LT(pdf.size(), 190u * 1024);
    const std::string old(49 * 1024, 'o');
    WriteFile(mount + "/q.pdf", old);

    EXPECT_EQ(ExportTo(mount + "/q.pdf", pages), "");
    EXPECT_EQ(ReadFile(mount + "/q.pdf"), pdf);
    EXPECT_EQ(Names(mount), std::vector<std::string>{"q.pdf"});

    // A document that fits in neither way leaves the old one.
    WriteFile(mount + "/q.pdf", old);
    for (int i = 0; i < 4; ++i) pages.push_back(QuotePage(false));
    EXPECT_EQ(ExportTo(mount + "/q.pdf", pages), "Cannot create file \"" + mount + "/q.pdf\". No space left on device");
    EXPECT_EQ(ReadFile(mount + "/q.pdf"), old);
    EXPECT_EQ(Names(mount), std::vector<std::string>{"q.pdf"});
}

// The whole of a small file system, less `free` bytes, taken by a filler file.
void FillUpTo(const std::string& mount, std::size_t free) {
    const std::string filler = mount + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {}
    struct stat st {};
    ::fstat(fd, &st);
    ASSERT_EQ(::ftruncate(fd, st.st_size > static_cast<off_t>(free) ? st.st_size - static_cast<off_t>(free) : 0), 0);
    ::close(fd);
}

struct SmallDisk {
    std::string at;
    bool mounted = false;
    SmallDisk(const ScratchDir& dir, const char* size) : at(dir / "small") {
        fs::create_directory(at);
        mounted = ::mount("tmpfs", at.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted) ::umount2(at.c_str(), MNT_DETACH);
    }
};

// Room for the new document in place of the old one, not beside it: the switch to the rewrite
// in place comes in the middle of a write of a few bytes, and the document still comes out whole.
TEST(OutputFile, FullDiskSwitchesInPlaceInTheMiddleOfAWrite) {
    ScratchDir dir;
    SmallDisk disk(dir, "1m");
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    const std::string target = disk.at + "/q.txt";
    WriteFile(target, std::string(150 * 1024, 'o'));
    FillUpTo(disk.at, 40 * 1024);
    std::string expected;
    {
        tavelo::OutputFile file(target);
        for (int i = 1; i <= 2000; ++i) {
            char line[80];
            std::snprintf(line, sizeof line, "%05d a numbered line of the document, long enough to count\n", i);
            file.Write(line);
            expected += line;
        }
        file.Commit();
        EXPECT_EQ(file.CurrentWay(), tavelo::OutputFile::Way::InPlace);
    }
    EXPECT_EQ(ReadFile(target), expected);
    EXPECT_EQ(Names(disk.at), (std::vector<std::string>{"filler", "q.txt"}));
}

// In a folder that every user may write to (sticky, like the system's temporary folder), only
// the user's own names and the folder owner's are written through; another user's link or
// file is refused with the reason, whatever fs.protected_symlinks says. The export runs as the
// user nobody; another user (uid 12345) planted the name.
struct SharedFolderCase {
    const char* name;
    std::function<void(const ScratchDir&)> plant;
    bool refused;
    std::function<void(const ScratchDir&)> check;
};

void PrintTo(const SharedFolderCase& c, std::ostream* os) { *os << c.name; }

class SharedFolder : public ::testing::TestWithParam<SharedFolderCase> {};

constexpr uid_t kNobody = 65534, kOther = 12345;

TEST_P(SharedFolder, UsesOnlyTheUsersOwnNames) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's names";
    const SharedFolderCase& c = GetParam();
    ScratchDir d;
    ::chmod(d.path().c_str(), 0755);
    fs::create_directory(d / "shared");
    ::chmod((d / "shared").c_str(), 01777);
    fs::create_directory(d / "home");
    ASSERT_EQ(::chown((d / "home").c_str(), kNobody, kNobody), 0);
    WriteFile(d / "home/mine.txt", "mine");
    ASSERT_EQ(::chown((d / "home/mine.txt").c_str(), kNobody, kNobody), 0);
    c.plant(d);
    const std::string target = d / "shared/orcamento.pdf";
    const std::string message = AsNobody([&] { return ExportTo(target); });
    if (c.refused)
        EXPECT_EQ(message, "Cannot create file \"" + target +
                               "\". It is another user's link or file in a folder that every user may write to");
    else
        EXPECT_EQ(message, "");
    c.check(d);
}

void LinkAs(const std::string& to, const std::string& link, uid_t owner) {
    fs::create_symlink(to, link);
    ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
}

INSTANTIATE_TEST_SUITE_P(
    OutputFile, SharedFolder,
    ::testing::Values(
        SharedFolderCase{"AnotherUsersLinkToOurFile",
                         [](const ScratchDir& d) { LinkAs(d / "home/mine.txt", d / "shared/orcamento.pdf", kOther); },
                         true, [](const ScratchDir& d) { EXPECT_EQ(ReadFile(d / "home/mine.txt"), "mine"); }},
        SharedFolderCase{"AnotherUsersDanglingLink",
                         [](const ScratchDir& d) { LinkAs(d / "home/.bashrc", d / "shared/orcamento.pdf", kOther); },
                         true, [](const ScratchDir& d) { EXPECT_FALSE(fs::exists(d / "home/.bashrc")); }},
        SharedFolderCase{"AnotherUsersFileWithASecondName",
                         [](const ScratchDir& d) {
                             WriteFile(d / "shared/orcamento.pdf", "theirs");
                             ::chmod((d / "shared/orcamento.pdf").c_str(), 0666);
                             ASSERT_EQ(::chown((d / "shared/orcamento.pdf").c_str(), kOther, kOther), 0);
                             fs::create_hard_link(d / "shared/orcamento.pdf", d / "shared/kept");
                         },
                         true, [](const ScratchDir& d) { EXPECT_EQ(ReadFile(d / "shared/kept"), "theirs"); }},
        // Followed as anywhere: the link stays, the file it names is replaced.
        SharedFolderCase{"OurOwnLink",
                         [](const ScratchDir& d) { LinkAs(d / "home/mine.txt", d / "shared/orcamento.pdf", kNobody); },
                         false,
                         [](const ScratchDir& d) {
                             EXPECT_TRUE(fs::is_symlink(d / "shared/orcamento.pdf"));
                             EXPECT_EQ(ReadFile(d / "home/mine.txt"), Pdf());
                             EXPECT_EQ(Names(d / "home"), std::vector<std::string>{"mine.txt"});
                         }},
        SharedFolderCase{"TheFolderOwnersLink",
                         [](const ScratchDir& d) { LinkAs(d / "home/new.pdf", d / "shared/orcamento.pdf", 0); }, false,
                         [](const ScratchDir& d) { EXPECT_EQ(ReadFile(d / "home/new.pdf"), Pdf()); }}),
    [](const auto& param) { return std::string(param.param.name); });

// Another copy of the program rewriting the same file in place holds it: this one waits a
// moment for it, then says so and leaves the file as the other made it.
TEST(OutputFile, RewriteInPlaceWaitsForAnotherCopyOrSaysSo) {
    ScratchDir dir;
    WriteFile(dir / "q.pdf", "old");
    fs::create_hard_link(dir / "q.pdf", dir / "other.pdf");
    const int held = ::open((dir / "q.pdf").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_EQ(ExportTo(dir / "q.pdf"),
              "Cannot create file \"" + (dir / "q.pdf") + "\". Another program is rewriting the file");
    EXPECT_EQ(ReadFile(dir / "other.pdf"), "old");
    std::thread letGo([held] {
        ::usleep(300000);
        ::close(held);
    });
    EXPECT_EQ(ExportTo(dir / "q.pdf"), "");
    letGo.join();
    EXPECT_EQ(ReadFile(dir / "other.pdf"), Pdf());
}

// The temporary files of earlier runs that nobody holds go with the next export into their
// folder; one that a live run holds, and another user's, stay.
TEST(OutputFile, NextExportSweepsStaleTemporaryFiles) {
    ScratchDir dir;
    WriteFile(dir / ".tavelo-pdf-stale1", "stale");
    WriteFile(dir / ".tavelo-pdf-live01", "live");
    WriteFile(dir / ".tavelo-pdf-theirs", "theirs");
    ::chown((dir / ".tavelo-pdf-theirs").c_str(), kOther, kOther);
    const int live = ::open((dir / ".tavelo-pdf-live01").c_str(), O_RDWR);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    EXPECT_EQ(ExportTo(dir / "q.pdf"), "");
    std::vector<std::string> want{".tavelo-pdf-live01", "q.pdf"};
    if (::geteuid() == 0) want.insert(want.begin() + 1, ".tavelo-pdf-theirs");
    EXPECT_EQ(Names(dir.path()), want);
    ::close(live);
}

// A process ended with half a document written: nothing of it stays beside the target.
struct KillCase {
    const char* name;
    int signal;
    bool unnamed;  // the file system's unnamed temporary files (else named ones)
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class KilledExport : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledExport, LeavesTheOldFileAndNothingElse) {
    const KillCase& c = GetParam();
    ScratchDir dir;
    WriteFile(dir / "q.pdf", "old");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        tavelo::native::AllowUnnamedTemps(c.unnamed);
        tavelo::OutputFile file(dir / "q.pdf");
        file.Write(std::string(1 << 20, 'x'));
        [[maybe_unused]] const auto n = ::write(ready[1], "r", 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(Names(dir.path()).size(), c.unnamed ? 1u : 2u);  // the temporary file is there
    ::kill(child, c.signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"q.pdf"});
    EXPECT_EQ(ReadFile(dir / "q.pdf"), "old");
}

INSTANTIATE_TEST_SUITE_P(PdfDocumentFilter, KilledExport,
                         ::testing::Values(KillCase{"KillUnnamed", SIGKILL, true},
                                           KillCase{"TermUnnamed", SIGTERM, true},
                                           KillCase{"TermNamed", SIGTERM, false}, KillCase{"IntNamed", SIGINT, false},
                                           KillCase{"HupNamed", SIGHUP, false}),
                         [](const auto& param) { return std::string(param.param.name); });

// The process leaving by exit() in the middle of an export (Qt's way out when the display goes):
// the drawing threads stop before the static objects that they use are destroyed, and the
// temporary file goes.
TEST(PdfDocumentFilter, LeavingByExitStopsTheDrawingAndLeavesTheOldFile) {
    ScratchDir dir;
    WriteFile(dir / "q.pdf", "old");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // The test's application object, made before the fork, cannot be ended in the child: the
        // child ends once exit() has destroyed what the export made.
        std::atexit([] { ::_exit(7); });
        tavelo::native::AllowUnnamedTemps(false);
        TQRPDFDocumentFilter filter(dir / "q.pdf");
        filter.SetWorkerThreads(3);
        filter.Start(2100, 2970, ReportFont{});
        for (int i = 0; i < 4; ++i) filter.AddPage(QuotePage(i == 0));  // all still being drawn
        std::exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "status " << status;
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"q.pdf"});
    EXPECT_EQ(ReadFile(dir / "q.pdf"), "old");
}

}  // namespace

#endif  // _WIN32
