// scripts/pictures makes every picture of docs/ under its docs/ name, as a PNG with content and
// of the committed picture's size: run on this build into a temporary folder, so that a hook that
// stops saving, a picture added to docs/ without a hook, or a window that changed its size since
// its picture was committed shows here rather than in a hand-renamed or stale file.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TstPictures : public QObject
{
    Q_OBJECT

private slots:
    void everyDocsPictureIsMade();
};

void TstPictures::everyDocsPictureIsMade()
{
    const QStringList wanted =
        QDir(QStringLiteral(VELMAR_SOURCE_DIR "/docs")).entryList({QStringLiteral("*.png")}, QDir::Files);
    QVERIFY(!wanted.isEmpty());
    QTemporaryDir out;
    QVERIFY(out.isValid());

    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"), {QStringLiteral(VELMAR_SOURCE_DIR "/scripts/pictures"), QStringLiteral("--no-build"),
                                         QStringLiteral("--build-dir"), QStringLiteral(VELMAR_BUILD_DIR), out.path()});
    QVERIFY(script.waitForStarted());
    QVERIFY2(script.waitForFinished(240000), "scripts/pictures did not finish in 4 minutes");
    const QByteArray output = script.readAll();
    QVERIFY2(script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0, output.constData());

    for (const QString &name : wanted) {
        const QString path = QDir(out.path()).filePath(name);
        QVERIFY2(QFileInfo(path).size() > 0, qPrintable(name + QStringLiteral(" was not made")));
        QImageReader reader(path);
        QVERIFY2(reader.format() == "png", qPrintable(name + QStringLiteral(" is not a PNG")));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull() && image.width() > 0 && image.height() > 0, qPrintable(name));
        // The time and date shown change from run to run; the size only when the window did.
        const QSize committed = QImageReader(QStringLiteral(VELMAR_SOURCE_DIR "/docs/") + name).size();
        QVERIFY2(image.size() == committed,
                 qPrintable(QStringLiteral("%1 is %2x%3 now, %4x%5 in docs/: remake it with scripts/pictures")
                                .arg(name)
                                .arg(image.width())
                                .arg(image.height())
                                .arg(committed.width())
                                .arg(committed.height())));
    }
}

QTEST_GUILESS_MAIN(TstPictures)
#include "tst_pictures.moc"
