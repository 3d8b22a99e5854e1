#pragma once

#include "database.h"
#include "result.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vk::bench {

// Milliseconds of several runs of one piece of work.
struct Series {
    std::vector<double> ms;
    double median() const;
    double min() const;
    double max() const;
    void add(double value) { ms.push_back(value); }
};

// Milliseconds since the timer started, as a double.
inline double elapsedMs(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

// Notes when the grid named `gridName` of a window is first painted (its viewport's first
// Paint event): the first screen the user sees. `at` stays -1 until then.
class FirstPaint : public QObject {
public:
    FirstPaint(const QElapsedTimer& timer, const QString& gridName);
    ~FirstPaint() override;
    double at = -1;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    const QElapsedTimer& m_timer;
    QString m_gridName;
};

// Times one run of the work; a failure stops the benchmark with its message.
Result<double> timeOnce(const std::function<Status()>& work);

// Resident memory of this process now and at its peak, in kilobytes (Linux /proc).
qint64 residentKb();
qint64 peakResidentKb();
// Peak resident memory of the finished children of this process, in kilobytes.
qint64 childrenPeakKb();

// Runs a program to its end (its standard output dropped, input written to it when given): a
// failure unless it exits normally with 0.
Status runProcess(const QString& program, const QStringList& args, const QString& input = {});

// Switches the change-history triggers on or off: the yardstick of what the history costs.
Status setHistoryTriggers(const db::Database& db, bool active);

// One result line "key value", read back by the report: every measurement prints its own.
void emitResult(const QString& key, double value);
void emitResult(const QString& key, const QString& value);
void emitSeries(const QString& key, const Series& series);

// Command-line options "--name value".
class Options {
public:
    explicit Options(const QStringList& args) : m_args(args) {}
    QString text(const QString& name, const QString& fallback = {}) const;
    int number(const QString& name, int fallback) const;
    bool flag(const QString& name) const { return m_args.contains(name); }

private:
    QStringList m_args;
};

} // namespace vk::bench
