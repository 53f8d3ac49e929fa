#include "privateipc_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Starts copies of the built program in a temporary program folder (its settings and logs
// land there) and checks that only one runs at a time.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void secondStartExitsAndFirstSurvives();
    void startAfterKilledCopySucceeds();
    void cleanupTestCase();

private:
    std::unique_ptr<QProcess> startCopy();
    int startEntries() const;

    QTemporaryDir m_ipcDir;
    QTemporaryDir m_dir;
    QString m_bin;
    std::unique_ptr<QProcess> m_first;
};

void TestSingleInstance::initTestCase()
{
    // The instance keys live in files of the temporary folder, and are found in the IPC
    // namespace: private ones keep the test's copies apart from a workstation that may be running
    // on this machine already, and from other tests' copies.
    if (!testsupport::privateIpcAtStart)
        qWarning("the copies' single-instance guard shares this machine's keys");
    QVERIFY(m_ipcDir.isValid());
    qputenv("TMPDIR", QFile::encodeName(m_ipcDir.path()));
    QVERIFY(m_dir.isValid());
    m_bin = m_dir.filePath("velmar");
    QVERIFY(QFile::copy(VELMAR_BIN, m_bin));
    QVERIFY(QFile::setPermissions(m_bin, QFile::permissions(m_bin) | QFile::ExeOwner));
}

std::unique_ptr<QProcess> TestSingleInstance::startCopy()
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(m_dir.path());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(m_bin, QStringList());
    return process;
}

int TestSingleInstance::startEntries() const
{
    QFile log(m_dir.filePath("log/velmar/velmar.log"));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return log.readAll().count("| Start |");
}

void TestSingleInstance::secondStartExitsAndFirstSurvives()
{
    m_first = startCopy();
    QVERIFY(m_first->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(startEntries(), 1, 20000);   // past the single-instance check
    QVERIFY(QFile::exists(m_dir.filePath("cfg/velmar.cfg")));

    auto second = startCopy();
    QVERIFY(second->waitForFinished(20000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 1);
    QCOMPARE(m_first->state(), QProcess::Running);
    QCOMPARE(startEntries(), 1);
}

void TestSingleInstance::startAfterKilledCopySucceeds()
{
    QVERIFY(m_first);
    m_first->kill();   // SIGKILL: its shared memory segment stays behind
    QVERIFY(m_first->waitForFinished(20000));

    auto next = startCopy();
    QVERIFY(next->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(startEntries(), 2, 20000);
    QCOMPARE(next->state(), QProcess::Running);
    next->kill();
    QVERIFY(next->waitForFinished(20000));
}

void TestSingleInstance::cleanupTestCase()
{
    if (m_first && m_first->state() != QProcess::NotRunning) {
        m_first->kill();
        m_first->waitForFinished();
    }
    // Remove the segment the killed copies left, as the next start would.
    QSharedMemory memory("velmar 2");
    if (memory.attach())
        memory.detach();
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
