// Any row values (texts, amounts, rates, numbers, dates of any kind and size) written into the
// records of the filing files, in every layout of every format: each record comes out exactly
// its layout's width in Windows-1252 followed by CR LF, or is refused with a message naming
// the row and the column. A T record built from the totals of many L records obeys the same.

#include "filing_format.h"
#include "record_layout.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDate>
#include <QDateTime>

#include <cstdlib>
#include <limits>

using namespace vk::filing;

namespace {

QVariant anyValue(FuzzedDataProvider& in)
{
    static const double kOdd[] = {std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  999999999999.999, 999999999999.9995, 1e15, 9.3e17, 1e300,
                                  -0.0, -0.0004, 0.0005, 1062.4999999999998, 2.675, 1e-320};
    switch (in.ConsumeIntegralInRange(0, 8)) {
    case 0: return QVariant();
    case 1: return kOdd[in.ConsumeIntegralInRange<size_t>(0, std::size(kOdd) - 1)];
    case 2: return in.ConsumeFloatingPoint<double>();
    case 3: return QVariant(in.ConsumeIntegral<qlonglong>());
    case 4: return QVariant(in.ConsumeIntegralInRange<int>(0, 1000000) / 1000.0);
    case 5:
        return QDate(in.ConsumeIntegralInRange(-100, 12000), in.ConsumeIntegralInRange(0, 13),
                     in.ConsumeIntegralInRange(0, 32));
    case 6:
        return QDateTime(QDate(in.ConsumeIntegralInRange(1, 9999), 1, 1),
                         QTime(in.ConsumeIntegralInRange(0, 23), 0));
    default: {
        // Texts as the database returns them: any UTF-8, padded or not.
        const std::string raw = in.ConsumeRandomLengthString(200);
        QString text = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
        if (in.ConsumeBool())
            text += QString(in.ConsumeIntegralInRange(0, 200), u' ');
        return text;
    }
    }
}

const RecordLayout& anyLayout(FuzzedDataProvider& in, const FilingFormat& format)
{
    const int choice = in.ConsumeIntegralInRange(0, 2 + 2 * int(format.annexes.size()));
    if (choice == 0)
        return format.header;
    if (choice == 1)
        return format.recap;
    if (choice == 2)
        return format.annexHeader;
    const AnnexFileLayout& annex = format.annexes[size_t((choice - 3) / 2)];
    return (choice - 3) % 2 == 0 ? annex.line : annex.total;
}

void checkRecord(const vk::Result<QByteArray>& record, const RecordLayout& layout,
                 const QString& where)
{
    if (!record) {
        if (!record.error().message.startsWith(where))
            std::abort();  // a refusal names the row
        return;
    }
    if (record->size() != layout.width + 2 || !record->endsWith("\r\n"))
        std::abort();
    for (qsizetype i = 0; i < layout.width; ++i)
        if (static_cast<unsigned char>(record->at(i)) < 0x20)
            std::abort();  // no line break or control character inside a record
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const FilingFormat& format = filingFormatFor(in.ConsumeBool() ? 2024 : 2025);
    const RecordLayout& layout = anyLayout(in, format);
    RecordEncoder encoder;
    FieldTotals totals;
    const int records = in.ConsumeIntegralInRange(1, 20);
    for (int r = 1; r <= records && in.remaining_bytes() > 0; ++r) {
        FieldValues values;
        for (size_t f = 0; f < layout.fields.size(); ++f)
            values.push_back(anyValue(in));
        const QString where = QStringLiteral("Annexe I, ligne n° %1").arg(r);
        checkRecord(encoder.build(layout, values, where, &totals), layout, where);
    }
    // The totals of the records written, as the T record of an annex file takes them.
    FieldValues sums;
    for (const LayoutField& f : layout.fields)
        sums.push_back(totals.contains(f.name) ? QVariant(totals.value(f.name) / 1000.0)
                                               : anyValue(in));
    checkRecord(encoder.build(layout, sums, QStringLiteral("Total"), nullptr), layout,
                QStringLiteral("Total"));
    return 0;
}
