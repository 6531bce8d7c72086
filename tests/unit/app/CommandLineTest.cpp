// The command line: the program's own options, the toolkit's passed through, everything else refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"


namespace {

using ombra::app::CommandLine;
using Action = CommandLine::Action;

CommandLine Parse(std::vector<const char *> args) {
    args.insert(args.begin(), "ombra-dts");
    return CommandLine::Parse(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, TellsItsOwnOptionsFromTheToolkitsAndRefusesTheRest) {
    struct Case {
        std::vector<const char *> args;
        Action action;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {{}, Action::RunWindow, ""},
        {{"--"}, Action::RunWindow, ""},
        {{"-platform", "offscreen", "-style=Fusion", "--reverse", "-display", ":1"}, Action::RunWindow, ""},
        {{"-platform", "--setup-libreoffice"}, Action::RunWindow, ""},  // the value of -platform, not an option
        {{"--setup-libreoffice"}, Action::SetUpOffice, ""},
        {{"--undo", "--setup-libreoffice"}, Action::UndoOfficeSetUp, ""},
        {{"--version"}, Action::Version, ""},
        {{"--setup-libreoffice", "-h"}, Action::Help, ""},
        {{"--setup-libreofice"}, Action::Wrong, "unknown option --setup-libreofice"},
        {{"-x"}, Action::Wrong, "unknown option -x"},
        {{"--style"}, Action::RunWindow, ""},  // a toolkit option without its value: the toolkit's to judge
        {{"-reverse=1"}, Action::Wrong, "unknown option -reverse=1"},
        {{"--undo"}, Action::Wrong, "--undo goes with --setup-libreoffice"},
        {{"--version", "--setup-libreoffice"}, Action::Wrong, "--version and --setup-libreoffice do not go together"},
        {{"book.ods"}, Action::Wrong, "unexpected argument book.ods"},
        {{"--", "--help"}, Action::Wrong, "unexpected argument --help"},
    };
    for (const Case &c : cases) {
        std::string line;
        for (const char *a : c.args) line += std::string(a) + " ";
        const CommandLine parsed = Parse(c.args);
        EXPECT_EQ(parsed.action, c.action) << line;
        EXPECT_EQ(parsed.problem, c.problem) << line;
    }
}

}  // namespace

namespace {

// The shared journal's server: kept as given (none: no server any more); an address the program
// cannot use, or one with a password, is refused before anything starts.
TEST(CommandLine, TakesTheJournalServerForTheWindowOnly) {
    CommandLine line = Parse({"--journal-server", "postgresql://ombra@lab/journal"});
    EXPECT_EQ(line.action, Action::RunWindow);
    EXPECT_EQ(line.journalServer.value_or("?"), "postgresql://ombra@lab/journal");
    EXPECT_EQ(Parse({"--journal-server=none", "-platform", "offscreen"}).journalServer.value_or("?"), "");
    EXPECT_FALSE(Parse({"-platform", "offscreen"}).journalServer);
    line = Parse({"--journal-server", "postgresql://ombra:secret@lab/journal"});
    EXPECT_EQ(line.action, Action::Wrong);
    EXPECT_EQ(line.problem, "--journal-server: a password does not belong in the address: put it in ~/.pgpass");
    EXPECT_EQ(Parse({"--journal-server"}).problem, "--journal-server needs the server's address");
    EXPECT_EQ(Parse({"--journal-server", "lab"}).action, Action::Wrong);
    EXPECT_EQ(Parse({"--version", "--journal-server", "none"}).problem, "--journal-server goes with the program's window only");
}

}  // namespace
