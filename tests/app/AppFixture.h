#pragma once

// A whole application for a test: its own recovery folder and instance socket, scripted questions,
// no autosave timer.

#include "app/window/LumetraApp.h"

#include "ScriptedPrompter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace lumetra::testing {

class AppFixture : public ::testing::Test {
protected:
    std::unique_ptr<LumetraApp> makeApp()
    {
        LumetraApp::Options options;
        options.prompter = &prompter;
        options.recoveryFolder = dir.filePath("recovery");
        options.instanceName = dir.filePath("socket");
        options.autosaveDelayMs = -1;
        return std::make_unique<LumetraApp>(options);
    }
    QTemporaryDir dir;
    ScriptedPrompter prompter;
};

} // namespace lumetra::testing
