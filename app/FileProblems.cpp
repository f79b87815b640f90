// Files the program could not read or write, told to the user: which file and why, one box at a
// time however many arrive meanwhile (a device read at every step meets the same file again).
#include "app/MainWnd.h"
#include "app/SmallWindows.h"

#include "platform/Trace.h"
#include "ui/Resources.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace q9::app {
namespace {

// The window that tells; set and read on the UI thread only.
QPointer<CMainWnd> teller;

} // namespace

void CMainWnd::watchFileProblems()
{
    teller = this;
    // The listener runs on whichever thread met the problem; the window hears of it on its own.
    SetFileProblemListener([](const FileProblem& p) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [p] {
            if (teller)
                teller->onFileProblem(p);
        }, Qt::QueuedConnection);
    });
}

void CMainWnd::onFileProblem(const FileProblem& problem)
{
    if (problem.kind == FileProblem::CannotWrite
        && std::find(savesToldByDevice_.begin(), savesToldByDevice_.end(), problem.path) != savesToldByDevice_.end())
        return;
    for (const FileProblem& p : fileProblems_)
        if (p.kind == problem.kind && p.path == problem.path)
            return;
    fileProblems_.push_back(problem);
    if (!showingFileProblems_)
        QMetaObject::invokeMethod(this, [this] { showFileProblems(); }, Qt::QueuedConnection);
}

void CMainWnd::showFileProblems()
{
    if (showingFileProblems_ || closing_)
        return;
    showingFileProblems_ = true;
    // Problems met while a box is open join the next box.
    while (!fileProblems_.empty() && !closing_) {
        const std::vector<FileProblem> now = std::move(fileProblems_);
        fileProblems_.clear();
        QStringList lines;
        for (const FileProblem& p : now) {
            const QString id = p.kind == FileProblem::CannotRead ? QStringLiteral("file_problem_read")
                                                                : QStringLiteral("file_problem_write");
#ifdef _WIN32
            const QString path = QString::fromStdWString(p.path.native());
#else
            const QString path = QFile::decodeName(p.path.native().c_str());
#endif
            lines << ui::Resources::instance().text(id).arg(path, QString::fromStdString(ErrorText(p.error)));
        }
        ShowMessageBox(this, QString(), lines.join(QStringLiteral("\n\n")), dpi(), false, 0);
    }
    showingFileProblems_ = false;
}

} // namespace q9::app
