#include "app/startup.h"

#include "initServices/initservices.h"
#include "mainwindow/mainwindow.h"
#include "platform/seam.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QSharedMemory>
#include <QStyle>
#include <QStyleFactory>
#include <QSystemSemaphore>
#include <QTextCodec>
#include <QTranslator>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("main", text);
}

// Held for the whole life of the process; its existence marks a running copy.
// Destroyed at exit, which detaches and frees the segment when no other copy holds it.
QSharedMemory &instanceMemory()
{
    static QSharedMemory memory(QString::fromLatin1(startup::SharedMemoryKey));
    return memory;
}

} // namespace

void applyAppStyle(QApplication &app)
{
    QStyle *style = QStyleFactory::create(QStringLiteral("Plastique"));
    if (!style)
        style = QStyleFactory::create(QStringLiteral("Fusion"));
    if (style)
        app.setStyle(style);
}

void setUtf8Codecs()
{
    if (QTextCodec *utf8 = QTextCodec::codecForName("UTF-8"))
        QTextCodec::setCodecForLocale(utf8);
}

bool installQtTranslations(QApplication &app)
{
    static QTranslator qtTexts;
    if (!qtTexts.load(QStringLiteral("qtbase_ru"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        return false;
    app.installTranslator(&qtTexts);
    return true;
}

bool installAppFont(const QString &fontResource, const QString &boldResource)
{
    const int id = QFontDatabase::addApplicationFont(fontResource);
    if (id == -1) {
        platform::showMessage(nullptr, QMessageBox::Warning, tr("ВЕЛМАР"), tr("Не удалось установить шрифт!"),
                              QMessageBox::Ok);
        return false;
    }
    // Bold texts take the bold face's widths, which the captions over the lamp columns are spaced
    // for; without it they are drawn emboldened at regular widths, which only costs alignment.
    QFontDatabase::addApplicationFont(boldResource);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (!families.isEmpty())
        QApplication::setFont(QFont(families.first(), startup::FontPointSize));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    return true;
}

bool checkSingleInstance()
{
    QSystemSemaphore semaphore(QString::fromLatin1(startup::SemaphoreKey), 1, QSystemSemaphore::Open);
    semaphore.acquire();
    QSharedMemory &memory = instanceMemory();
    // A copy that crashed leaves its segment behind with nobody attached. Attaching and
    // detaching once removes such a segment (the last detach frees it); a live copy keeps
    // its own attachment, so its segment survives and the creation below fails.
    if (memory.attach())
        memory.detach();
    bool otherCopy = false;
    if (!memory.create(1))
        otherCopy = memory.error() == QSharedMemory::AlreadyExists;
    semaphore.release();

    if (otherCopy) {
        platform::showMessage(nullptr, QMessageBox::Warning, tr("ВЕЛМАР"),
                              tr("Приложение уже запущено!\nВы можете запустить только один экземпляр приложения!"),
                              QMessageBox::Ok);
        return false;
    }
    return true;
}

std::unique_ptr<QWidget> showMainWindow()
{
    auto window = std::make_unique<MAINWINDOW>();
    window->show();
    return window;
}

int runApplication(QApplication &app, int argc, char **argv)
{
    applyAppStyle(app);
    setUtf8Codecs();
    installQtTranslations(app);
    installAppFont();
    if (!checkSingleInstance())
        return 1;
    InitServices services;
    services.init(argc, argv, QString::fromLatin1(startup::AppKey), startup::CodeBase);
    std::unique_ptr<QWidget> window = showMainWindow();
    const int code = app.exec();
    window.reset();
    return code;
}
