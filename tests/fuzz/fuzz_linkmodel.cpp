// The model check of the link (tests/link/linkmodel.h) with every choice taken from the input:
// the scenario first (send interval, poll, how many operations, how often a frame is refused,
// dropped or answered slowly, how often a copy's answer changes honestly, cancels and retries,
// silence, copies worked anew, a second operation, the station closing the connection, the
// status parts, copies worked shorter or longer than the first, refused last requests, the
// program's stalls, answers sent twice), then each answer time, refusal, drop and change as the
// run needs one. An input that runs out reads as zeros: fast answers, nothing refused, no cancel.
//
// Checked: the model's invariants; a fault aborts with the scenario and the run's timeline on
// stderr (a stated limit of the link met on the way is no fault). LINKMODEL_IGNORE=1,3 leaves the
// faults of those invariants unreported (to look past known ones).

#include <QTextStream>

#include <cstdio>
#include <cstdlib>

#include "fuzzsupport.h"
#include "../link/linkmodel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::setUp();
    auto in = std::make_shared<fuzzsupport::Input>(data, size);
    const linkmodel::Pick pick = [in](quint32 n) -> quint32 {
        if (n <= 1)
            return 0;
        const quint32 v = n > 256 ? in->word() : in->byte();
        return v % n;
    };
    linkmodel::Model m(linkmodel::randomScenario(pick), pick);
    m.run();
    static const QStringList ignored = qEnvironmentVariable("LINKMODEL_IGNORE").split(QLatin1Char(','), Qt::SkipEmptyParts);
    QStringList reported;
    for (const QString &f : qAsConst(m.faults)) {
        const QString invariant = f.section(QStringLiteral("FAULT "), 1).section(QLatin1Char(':'), 0, 0);
        if (!ignored.contains(invariant))
            reported << f;
    }
    if (!reported.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(m.report(200)));
        std::abort();
    }
    return 0;
}
