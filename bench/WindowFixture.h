#pragma once
// A private home in which the desktop opens straight onto one app's keywords
// board: the rank fixture's board (tracked keywords with a year of daily
// ranks, tags, notes and popularity) copied to $XDG_DATA_HOME/Ostralyn, the
// app added, onboarding done and the app, country and section stored as the
// ones to restore.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "RankFixture.h"
#include "RunningWindow.h"
#include "WholeProcess.h"
#include "engine/Engine.h"
#include "engine/EngineDatabase.h"

namespace WindowFixture {

struct Board {
    RunningWindow::Home home;
    int terms = 0;
    std::filesystem::path database;
    std::size_t replyBytes = 0;  // the "list" reply on this board

    explicit Board(int keywords) : terms(keywords) {
        std::filesystem::path source = RankFixture::board(keywords, 365);
        std::filesystem::create_directories(home.data() / "Ostralyn");
        database = home.data() / "Ostralyn" / "keywords.sqlite";
        std::filesystem::copy_file(source, database);
        {
            EngineDatabase db(database);
            db.query("INSERT INTO added_apps VALUES (?, 'Bench Keywords', '', 'us', date('now','localtime','-400 days'))",
                     {RankFixture::kBoardApp});
            replyBytes = Engine::run({"list", RankFixture::kBoardApp, "us"}, &db).size();
        }
        std::filesystem::create_directories(home.config() / "Ostralyn");
        std::ofstream settings(home.config() / "Ostralyn" / "Ostralyn.conf");
        settings << "[General]\n"
                    "onboarding.done=true\n"
                    "shell.app=" << RankFixture::kBoardApp << "\n"
                    "shell.lastApp=" << RankFixture::kBoardApp << "\n"
                    "shell.cc=us\n"
                    "shell.section=Keywords\n";
    }

    // The windowed application as a user starts it (ostralyn hands over to
    // ostralyn-desktop in the same process).
    std::unique_ptr<RunningWindow::Process> startDesktop() const {
        return std::make_unique<RunningWindow::Process>(std::vector<std::string>{WholeProcess::ostralyn()}, home);
    }

    // The whole "ostralyn --engine list" process on the same database.
    std::vector<std::string> listCommand() const {
        return {WholeProcess::ostralyn(), "--engine", "list", RankFixture::kBoardApp, "us", "--db", database.string()};
    }
};

}  // namespace WindowFixture
