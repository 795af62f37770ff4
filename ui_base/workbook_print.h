// Printing a saved workbook: every sheet on the default printer, through
// LibreOffice ("soffice --headless --norestore -p FILE") when it is installed;
// when it is not, or no printer exists, or printing fails, the caller's own
// failure message. Also the list of installed printers, which decides whether
// exports set up pages at all.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>

#include "common/prompter.h"

namespace karvela::ui_base {

// What printing relies on outside the program. Tests replace the handlers.
struct PrintHandlers {
    // The office program that prints: "soffice" on PATH, else "libreoffice";
    // empty when neither is installed.
    std::function<QString()> officeProgram;
    // True when at least one printer is installed.
    std::function<bool()> hasPrinter;
};

PrintHandlers& printing();

// The installed printers' names (QPrinterInfo).
QStringList printerNames();
// printing().hasPrinter(): exports set up pages only when this holds.
bool hasPrinter();

// Prints every sheet of the saved workbook `file` on the default printer and
// waits for the office program to finish (the window keeps painting but takes
// no input meanwhile). Returns true when the program took the file; otherwise
// shows `failureText` under `failureTitle` through the prompter and returns false.
bool printWorkbook(const QString& file, Prompter& prompter, const std::string& failureTitle,
                   const std::string& failureText);

}  // namespace karvela::ui_base
