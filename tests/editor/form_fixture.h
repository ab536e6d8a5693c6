#pragma once
// A real main window over scripted seams, started in a temporary program
// folder that holds a copy of our Default.jpg.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "editor/form1.h"
#include "scripted_prompts.h"

namespace zolt::testing_support {

struct FormFixture : ::testing::Test {
    QTemporaryDir program_dir;
    ScriptedPrompts prompts;
    FakeShell shell;
    FakeHelp help;
    std::unique_ptr<TForm1> form;

    void SetUp() override
    {
        shell.dir = program_dir.path() + "/";
        QFile::copy(QStringLiteral(ZOLT_SOURCE_DIR "/resources/Default.jpg"), shell.dir + "Default.jpg");
    }
    void TearDown() override { form.reset(); }

    TForm1& start()
    {
        form = std::make_unique<TForm1>(FormServices{&prompts, &shell, &help});
        return *form;
    }
};

}  // namespace zolt::testing_support
