/*
 * Tools the benchmarks measure with: they time work and summarise repeated runs, read memory from
 * /proc/self/status and getrusage, and print each figure as a "RESULT key value" line for the
 * report. Other tools here read "--name value" options, note a grid's first paint, run child
 * programs and switch the history triggers.
 */
#include "measure.h"

#include "history.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <sys/resource.h>

#include <algorithm>

namespace vk::bench {

namespace {

// Returns the first number after "name:", or -1 when the file cannot be opened or lacks that line.
// For example, "VmRSS:" with a tab and "5120 kB" trims to "5120 kB", whose first word gives 5120.
qint64 statusField(const char* name)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(name) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

double Series::median() const
{
    if (ms.empty())
        return 0;
    // Sorts a copy so that ms keeps the order of the runs that emitSeries prints. An even count
    // averages the two middle values: {4, 1, 3, 2} gives 2.5.
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

double Series::min() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
double Series::max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }

Result<double> timeOnce(const std::function<Status()>& work)
{
    QElapsedTimer timer;
    timer.start();
    // The clock is read first; a failed run returns only its error.
    Status s = work();
    const double ms = elapsedMs(timer);
    if (!s)
        return s.error();
    return ms;
}

qint64 residentKb() { return statusField("VmRSS"); }
qint64 peakResidentKb() { return statusField("VmHWM"); }

qint64 childrenPeakKb()
{
    rusage usage{};
    // For RUSAGE_CHILDREN, ru_maxrss is the largest peak among waited-for children, not their sum;
    // on Linux it is in kilobytes.
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

void emitResult(const QString& key, double value)
{
    emitResult(key, QString::number(value, 'f', 3));
}

void emitResult(const QString& key, const QString& value)
{
    QTextStream out(stdout);
    out << "RESULT " << key << ' ' << value << Qt::endl;
}

void emitSeries(const QString& key, const Series& series)
{
    QStringList values;
    for (double v : series.ms)
        values << QString::number(v, 'f', 3);
    emitResult(key, values.join(u','));
}

QString Options::text(const QString& name, const QString& fallback) const
{
    const qsizetype i = m_args.indexOf(name);
    return i >= 0 && i + 1 < m_args.size() ? m_args[i + 1] : fallback;
}

int Options::number(const QString& name, int fallback) const
{
    bool ok = false;
    const int n = text(name).toInt(&ok);
    return ok ? n : fallback;
}

FirstPaint::FirstPaint(const QElapsedTimer& timer, const QString& gridName)
    : m_timer(timer), m_gridName(gridName)
{
    // The filter sees every object's events, and it holds the timer by reference, so it must be
    // destroyed before that timer.
    QCoreApplication::instance()->installEventFilter(this);
}

FirstPaint::~FirstPaint() { QCoreApplication::instance()->removeEventFilter(this); }

bool FirstPaint::eventFilter(QObject* object, QEvent* event)
{
    // Keeps only the first Paint of a child of the named grid; returning false lets every event
    // through.
    if (at < 0 && event->type() == QEvent::Paint && object->parent()
        && object->parent()->objectName() == m_gridName)
        at = elapsedMs(m_timer);
    return false;
}

Status runProcess(const QString& program, const QStringList& args, const QString& input)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    // Closing the write channel gives the child the end of its input.
    if (!input.isEmpty()) {
        p.write(input.toUtf8());
        p.closeWriteChannel();
    }
    // A program that fails to start, runs past ten minutes, or exits abnormally or with a non-zero
    // code is an error naming its command line and exit code.
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return Error::of(QStringLiteral("%1 %2 a échoué (%3)")
                             .arg(program, args.join(u' '))
                             .arg(p.exitCode()));
    return {};
}

Status setHistoryTriggers(const db::Database& db, bool active)
{
    // Returns at the first ALTER that fails, before the commit.
    for (const QString& table : history::trackedTables())
        VK_TRY(db.executeRaw(QStringLiteral("ALTER TRIGGER HIS_%1 %2")
                                 .arg(table, active ? QStringLiteral("ACTIVE")
                                                    : QStringLiteral("INACTIVE"))));
    return db.commitRetaining();
}

} // namespace vk::bench
