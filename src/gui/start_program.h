#pragma once
// `Start_Program`: runs another program (the updater) and waits for it.

#include <QString>
#include <QStringList>
#include <chrono>

#include "net/process.h"

class QWidget;

namespace vireon::gui {

// Starts `NomeSW` with `Parameter` (hidden when `tipo`) and waits until it
// ends, at most `limit`. Meanwhile a note says that the program is running,
// every window keeps repainting and none accepts input. A program that cannot
// be started is reported; returns whether it started.
bool Start_Program(QWidget* parent, const QString& NomeSW, const QStringList& Parameter, bool tipo,
                   std::chrono::milliseconds limit = std::chrono::seconds(150));
// The same, returning what the wait found: whether the program started,
// whether it ended within `limit`, and its exit code.
net::ProgramRun Run_Program(QWidget* parent, const QString& NomeSW, const QStringList& Parameter,
                            bool tipo, std::chrono::milliseconds limit = std::chrono::seconds(150));

// The note shown while the program runs (object name "P_Running").
QWidget* running_note();

}  // namespace vireon::gui
