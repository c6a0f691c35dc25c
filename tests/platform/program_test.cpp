// The whole program started headless in an empty folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "tests/support/pell2_processes.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Program, StartsAndEndsInAnEmptyFolder) {
    fs::path dir = FreshFolder("empty");
    ProgramRun run = RunPell2(dir, "-nosound -nonetwork -nospy");
    EXPECT_EQ(run.exit_code, 0);
    // Its data lies beside the program, where the game reads it.
    EXPECT_FALSE(Contains(run.stderr_text, "Data files are missing.")) << run.stderr_text;
    std::string log = ReadWholeFile(dir / "pell2.log");
    EXPECT_EQ(log.rfind("LOG: BRACE (Build 98-194W), Executable: ", 0), 0u) << log;
    for (const char* line : {"LOG: Pell Hobblefoot 2 version 1.23  \r\n", "WIN: Running an unknown operating system version ",
                             "CPU: 486DX processor found\r\n",
                             "CPU: Processor Vendor ID '', Family 4, Model 0, Stepping 0\r\n",
                             "CPU: Processor Features 00000001 (FPU, No MMX)\r\n",
                             "---- Starting execution: invoke MainProg()\r\n\r\n", "\r\n---- Exiting program\r\n"})
        EXPECT_TRUE(Contains(log, line)) << line << "\n" << log;
    EXPECT_TRUE(log.size() >= 2 && log.substr(log.size() - 2) == "\r\n");
    // Every line ends in CR LF.
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i] == '\n') { EXPECT_TRUE(i > 0 && log[i - 1] == '\r') << "bare LF at " << i; }
    EXPECT_LT(log.find("---- Starting execution"), log.find("---- Exiting program"));
}

// The data files are looked for where the game reads them, beside the
// program, whatever folder it was started in; in any letter case. (Without
// the rest of its data the copy then ends on its missing language file.)
TEST(Program, DataFilesAreLookedForBesideTheProgram) {
    const struct {
        const char* beside_program; // the data library's name there, or ""
        const char* in_start_folder;
        bool missing;
    } cases[] = {{"data.W7D", "", false}, {"", "Data.w7d", true}, {"Data.w7d", "Data.w7d", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.beside_program) + " beside, '" + c.in_start_folder + "' where started");
        const fs::path game = FreshFolder("data_where_game"), start = FreshFolder("data_where_start");
        ASSERT_TRUE(LinkOrCopy(PELL2_EXE, game));
        if (*c.beside_program) std::ofstream(game / c.beside_program) << "x";
        if (*c.in_start_folder) std::ofstream(start / c.in_start_folder) << "x";
        ProgramRun run = RunPell2(start, "-nosound", "", game / fs::path(PELL2_EXE).filename());
        EXPECT_EQ(Contains(run.stderr_text, "Data files are missing."), c.missing) << run.stderr_text;
    }
}

TEST(Program, HelpSwitchEndsBeforeTheLog) {
    for (const char* args : {"/?", "level/?x -nosound"}) {
        fs::path dir = FreshFolder("help");
        ProgramRun run = RunPell2(dir, args);
        EXPECT_EQ(run.exit_code, 0) << args;
        EXPECT_FALSE(fs::exists(dir / "pell2.log")) << args;
        EXPECT_TRUE(Contains(run.stderr_text, "Usage: pell2w [options] [Levelname[.w7l]]")) << run.stderr_text;
    }
}

TEST(Program, LogSwitches) {
    fs::path dir = FreshFolder("logname");
    EXPECT_EQ(RunPell2(dir, "-LOG=Run.Log -nosound").exit_code, 0);
    EXPECT_TRUE(fs::exists(dir / "Run.Log"));
    EXPECT_FALSE(fs::exists(dir / "pell2.log"));

    dir = FreshFolder("nolog");
    EXPECT_EQ(RunPell2(dir, "-nolog").exit_code, 0);
    EXPECT_FALSE(fs::exists(dir / "pell2.log"));

    // An unwritable log place is no reason to fail.
    dir = FreshFolder("badlog");
    EXPECT_EQ(RunPell2(dir, "-log=missing/folder/x.log").exit_code, 0);

    dir = FreshFolder("nocpu");
    EXPECT_EQ(RunPell2(dir, "-nocpucheck").exit_code, 0);
    EXPECT_FALSE(Contains(ReadWholeFile(dir / "pell2.log"), "CPU:"));
}

// Run as a service, standard error is the journal (the service manager names
// its stream in JOURNAL_STREAM): every log line goes there too, -nolog or not.
TEST(Program, LogLinesGoToTheJournalWhenStandardErrorIsIt) {
    for (const bool journal : {true, false}) {
        SCOPED_TRACE(journal ? "stderr is the journal" : "the journal is another stream");
        const fs::path dir = FreshFolder("journal");
        std::ofstream(dir / "stderr.txt") << "";
        struct stat st;
        ASSERT_EQ(stat((dir / "stderr.txt").c_str(), &st), 0);
        const std::string stream =
            std::to_string(st.st_dev) + ":" + std::to_string(journal ? st.st_ino : st.st_ino + 1);
        // The redirection empties the file it names, keeping the stream's inode.
        EXPECT_EQ(RunPell2(dir, "-nosound -nolog", "JOURNAL_STREAM=" + stream).exit_code, 0);
        const std::string err = ReadWholeFile(dir / "stderr.txt");
        EXPECT_EQ(Contains(err, "LOG: Pell Hobblefoot 2 version 1.23  \n"), journal) << err;
        EXPECT_EQ(Contains(err, "\n---- Exiting program\n"), journal) << err;
        EXPECT_FALSE(Contains(err, "\r")) << err;
        EXPECT_FALSE(fs::exists(dir / "pell2.log"));
    }
}

TEST(Program, OverlongCommandLine) {
    fs::path dir = FreshFolder("longline");
    std::string args = "-nosound " + std::string(20000, 'q') + " -log=" + std::string(600, 'L');
    EXPECT_EQ(RunPell2(dir, args).exit_code, 0);
}

// A fatal error still ends in the orderly shut-down, but the shell sees that
// the run failed: the game's own copy with its demo data, the data library cut short.
TEST(Program, FatalErrorEndsWithCodeFour) {
    const fs::path dir = FreshFolder("fatal_code");
    const fs::path build = fs::path(PELL2_EXE).parent_path();
    for (const fs::directory_entry& e : fs::directory_iterator(build)) {
        const std::string name = e.path().filename().string();
        const bool data = name.find(".w7") != std::string::npos || name.find(".W7") != std::string::npos;
        const bool wanted = e.is_regular_file() && (data || e.path() == fs::path(PELL2_EXE));
        if (!wanted || name == "Data.w7d") continue;
        std::error_code error;
        fs::create_hard_link(e.path(), dir / name, error);
        if (error) fs::copy_file(e.path(), dir / name);
    }
    const std::string library = ReadWholeFile(build / "Data.w7d");
    ASSERT_GT(library.size(), 64u);
    std::ofstream(dir / "Data.w7d", std::ios::binary) << library.substr(0, library.size() / 2);
    const std::string command = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME='" +
                                (dir / "config").string() + "' XDG_RUNTIME_DIR='" + dir.string() +
                                "' PELL2_TEST_CLOCK=step PELL2_TEST_EXIT_AFTER_MS=0 ./pell2 -nosound 2> stderr.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kFatalExitCode);
    const std::string err = ReadWholeFile(dir / "stderr.txt");
    EXPECT_TRUE(Contains(err, "The library file 'Data.w7d' is incomplete, corrupt or of an unknown version.")) << err;
    EXPECT_TRUE(Contains(ReadWholeFile(dir / "pell2.log"), "WIN: Closing window\r\n"));
}

} // namespace
