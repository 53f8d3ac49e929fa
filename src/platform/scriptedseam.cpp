/*
 * Answers every box, dialog, file chooser, URL and process for tests from queues filled
 * beforehand, and records each one. The constructor installs it over the seam in use, and the
 * destructor puts that one back after asking problems() whether anything came unscripted, failed
 * to apply or was left queued. Inside a test function any of these fails the test. Answers keyed
 * by a box's text are searched before the plain box queue.
 */
#include "platform/scriptedseam.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QtTest>

namespace platform {

namespace {

QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

} // namespace

ScriptedSeam::ScriptedSeam()
    : m_previous(&seam())
{
    setSeam(this);
}

ScriptedSeam::~ScriptedSeam()
{
    // Still installed while it waits: the boxes still to come are the ones it was told of.
    const QStringList found = problems();
    setSeam(m_previous);
    // Outside a test function there is nothing to fail, so problems found then are dropped.
    if (!found.isEmpty() && QTest::currentTestFunction())
        QTest::qFail(qPrintable(QStringLiteral("scripted seam: ") + found.join(QStringLiteral("; "))), __FILE__,
                     __LINE__);
}

bool ScriptedSeam::waitForAnswersUsed(int timeoutMs)
{
    const auto allUsed = [this] {
        return m_boxAnswers.isEmpty() && m_boxAnswersByText.isEmpty() && m_dialogAnswers.isEmpty()
               && m_fileAnswers.isEmpty() && m_urlAnswers.isEmpty();
    };
    // The short-circuit leaves the event loop alone when nothing is queued.
    return allUsed() || QTest::qWaitFor(allUsed, timeoutMs);
}

QStringList ScriptedSeam::problems(int waitMs)
{
    // Its result is ignored: whatever is still queued after the wait is reported below. Process
    // answers are neither waited for nor reported.
    waitForAnswersUsed(waitMs);
    QStringList out;
    for (const QString &u : unscripted)
        out << QStringLiteral("unscripted ") + u;
    out << errors;
    if (!m_boxAnswers.isEmpty())
        out << QStringLiteral("%1 box answer(s) never used").arg(m_boxAnswers.size());
    for (const auto &byText : qAsConst(m_boxAnswersByText))
        out << QStringLiteral("box answer for \"%1\" never used").arg(byText.first);
    if (!m_fileAnswers.isEmpty())
        out << QStringLiteral("%1 file answer(s) never used").arg(m_fileAnswers.size());
    if (!m_urlAnswers.isEmpty())
        out << QStringLiteral("%1 URL answer(s) never used").arg(m_urlAnswers.size());
    if (!m_dialogAnswers.isEmpty())
        out << QStringLiteral("%1 dialog answer(s) never used").arg(m_dialogAnswers.size());
    return out;
}

int ScriptedSeam::execBox(QMessageBox &box)
{
    BoxRecord record;
    record.icon = box.icon();
    record.title = box.windowTitle();
    record.text = box.text();
    record.informativeText = box.informativeText();
    const QList<QAbstractButton *> buttons = box.buttons();
    for (QAbstractButton *b : buttons)
        record.buttons << plain(b->text());

    QAbstractButton *chosen = nullptr;
    int byText = 0;
    // Finds the first by-text answer whose box text matches exactly; byText ends equal to the
    // list's size when none does.
    while (byText < m_boxAnswersByText.size() && m_boxAnswersByText.at(byText).first != record.text)
        ++byText;
    // A by-text match wins over the plain queue, so a box that both could answer takes its by-text
    // answer and leaves the queued one for the next box.
    const bool answered = byText < m_boxAnswersByText.size() || !m_boxAnswers.isEmpty();
    if (!answered)
        unscripted << QStringLiteral("box \"%1\" (%2)").arg(record.title, record.text);
    if (answered) {
        const QString wanted = plain(byText < m_boxAnswersByText.size() ? m_boxAnswersByText.takeAt(byText).second
                                                                         : m_boxAnswers.dequeue());
        // An empty wanted text (answerBoxDefault) skips the search, so the default button answers
        // without an error.
        for (QAbstractButton *b : wanted.isEmpty() ? QList<QAbstractButton *>() : buttons)
            if (plain(b->text()) == wanted) {
                chosen = b;
                break;
            }
        if (!chosen && !wanted.isEmpty())
            errors << QStringLiteral("box \"%1\": no button \"%2\" among %3")
                          .arg(record.text, wanted, record.buttons.join(QLatin1String(", ")));
    }
    // Unscripted boxes, unmatched texts and empty answers all fall back to the box's default, else
    // its first accepting or yes button, else its first button.
    if (!chosen)
        chosen = defaultAnswerButton(box);

    // A box with no buttons reports Ok without a click; otherwise the result is read back from the
    // box after the click.
    int result = QMessageBox::Ok;
    if (chosen) {
        record.clicked = plain(chosen->text());
        chosen->click();
        result = box.result();
    }
    boxes << record;
    return result;
}

int ScriptedSeam::execDialog(QDialog &dialog)
{
    DialogRecord record;
    record.objectName = dialog.objectName();
    record.windowTitle = dialog.windowTitle();
    // The callback decides both what happens to the dialog and the result reported; the dialog is
    // never executed here.
    if (!m_dialogAnswers.isEmpty()) {
        const auto answer = m_dialogAnswers.dequeue();
        record.result = answer(dialog);
    } else {
        dialog.reject();
        record.result = QDialog::Rejected;
    }
    dialogs << record;
    return record.result;
}

QString ScriptedSeam::nextFile(const QString &kind, const QString &caption, const QString &dir, const QString &filter)
{
    // The answer starts empty, so an unscripted chooser returns "" like a cancelled one.
    FileRecord record{kind, caption, dir, filter, QString()};
    if (!m_fileAnswers.isEmpty())
        record.answer = m_fileAnswers.dequeue();
    else
        unscripted << QStringLiteral("%1 file chooser \"%2\"").arg(kind, caption);
    files << record;
    return record.answer;
}

QString ScriptedSeam::getOpenFileName(QWidget *, const QString &caption, const QString &dir, const QString &filter)
{
    return nextFile(QStringLiteral("open"), caption, dir, filter);
}

QString ScriptedSeam::getSaveFileName(QWidget *, const QString &caption, const QString &dir, const QString &filter)
{
    return nextFile(QStringLiteral("save"), caption, dir, filter);
}

QString ScriptedSeam::getExistingDirectory(QWidget *, const QString &caption, const QString &dir)
{
    return nextFile(QStringLiteral("directory"), caption, dir, QString());
}

void ScriptedSeam::openUrl(const QUrl &url, QObject *context, std::function<void()> failed)
{
    urls << url;
    // With no queued answer, a configured urlOpener runs a real process, and any failure report
    // comes from that process.
    if (m_urlAnswers.isEmpty() && !urlOpener.isEmpty()) {
        openers << openWith(urlOpener, url, context, std::move(failed));
        return;
    }
    if (m_urlAnswers.isEmpty())
        unscripted << QStringLiteral("URL %1").arg(url.toString());
    else if (!m_urlAnswers.dequeue() && failed)
        QMetaObject::invokeMethod(context ? context : QCoreApplication::instance(), std::move(failed),
                                  Qt::QueuedConnection);
}

int ScriptedSeam::runProcess(const QString &program, const QStringList &arguments, int timeoutMs)
{
    int code = 0;
    // Processes need no script: with no queued answer the code is 0, unless runRealProcesses runs
    // the program through the default seam.
    if (!m_processAnswers.isEmpty())
        code = m_processAnswers.dequeue();
    else if (runRealProcesses)
        code = Seam::runProcess(program, arguments, timeoutMs);
    processes << ProcessRecord{program, arguments, code, timeoutMs};
    return code;
}

} // namespace platform
