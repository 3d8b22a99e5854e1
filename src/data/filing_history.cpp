#include "filing_history.h"

#include "saved_file.h"
#include "serial_worker.h"

#include <QCryptographicHash>
#include <QDir>

#include <openssl/evp.h>
#include <zstd.h>

#include <optional>

namespace vk::history {

namespace {

// The engine of the system's cryptography library: it uses the processor's SHA
// instructions where they exist (several times Qt's own implementation on 40 MB of files).
QString sha256(const QByteArray& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &size, EVP_sha256(),
                   nullptr) != 1)
        return QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), int(size)).toHex());
}

// Zstandard's level 1: the copies are packed on the other core while the generation reads
// and verifies the annexes, where packing competes with the building of the files. For 40 MB
// of annex files: 0.10 s and 4.6 MB stored, against zlib's fastest level 0.36 s and 5.9 MB.
constexpr int kCompressionLevel = 1;

// How a copy is stored (COMPRESSE): Zstandard, zlib as written by earlier versions (still
// read), or as is when packing would not make it smaller.
const QString kZstd = QStringLiteral("Z");
const QString kZlib = QStringLiteral("O");
const QString kAsIs = QStringLiteral("N");

QByteArray zstdPacked(const QByteArray& bytes)
{
    QByteArray packed(qsizetype(ZSTD_compressBound(size_t(bytes.size()))), Qt::Uninitialized);
    const size_t size = ZSTD_compress(packed.data(), size_t(packed.size()), bytes.constData(),
                                      size_t(bytes.size()), kCompressionLevel);
    if (ZSTD_isError(size) || qsizetype(size) >= bytes.size())
        return {};
    packed.truncate(qsizetype(size));
    return packed;
}

// The stored bytes unpacked, when they unpack to the size recorded; empty otherwise (the
// caller then reports the copy as altered).
std::optional<QByteArray> unpacked(const QByteArray& stored, const QString& how, qint64 size)
{
    if (how == kAsIs)
        return stored;
    if (how == kZlib)
        return qUncompress(stored);
    if (how != kZstd)
        return std::nullopt;
    const unsigned long long declared = ZSTD_getFrameContentSize(stored.constData(),
                                                                 size_t(stored.size()));
    if (declared != static_cast<unsigned long long>(size))
        return std::nullopt;  // never trust a damaged frame's size with an allocation
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    const size_t got = ZSTD_decompress(bytes.data(), size_t(bytes.size()), stored.constData(),
                                       size_t(stored.size()));
    if (ZSTD_isError(got) || got != size_t(size))
        return std::nullopt;
    return bytes;
}

} // namespace

void packFile(FiledFile& file)
{
    if (!file.sha256.isEmpty())
        return;  // packed already, while the files were written
    file.packed = zstdPacked(file.bytes);
    file.sha256 = sha256(file.bytes);
}

void packFiles(std::vector<FiledFile>& files)
{
    for (FiledFile& file : files)
        packFile(file);
}

std::future<void> packFilesAside(std::vector<FiledFile>& files)
{
    return std::async(std::launch::async, [&files] { packFiles(files); });
}

namespace {

Status insertCopy(db::Statement& insert, int number, const FiledFile& file)
{
    const bool compressed = !file.packed.isEmpty();
    insert.clearBindings();
    insert.bind(QStringLiteral("n"), number)
        .bind(QStringLiteral("name"), file.name)
        .bind(QStringLiteral("size"), qlonglong(file.bytes.size()))
        .bind(QStringLiteral("sha"), file.sha256)
        .bind(QStringLiteral("compressed"), compressed ? kZstd : kAsIs)
        .bind(QStringLiteral("content"), compressed ? file.packed : file.bytes);
    auto done = insert.execute();
    if (!done)
        return done.error().withContext(file.name);
    return {};
}

Result<db::Statement> prepareCopyInsert(const db::Database& db)
{
    return db.prepare(QStringLiteral(
        "INSERT INTO DEPOTFICHIER (NUMERO, NOMFICHIER, TAILLE, SHA256, COMPRESSE, CONTENU) "
        "VALUES (:n, :name, :size, :sha, :compressed, :content)"));
}

} // namespace

CopiesAhead::CopiesAhead(const db::Database& db)
    : m_owner(db), m_worker(std::make_unique<SerialWorker>())
{
    m_worker->post([this] {
        yieldToOtherThreads();  // the caller's own work goes first
        auto attached = m_owner.attachAgain();
        if (!attached)
            return;  // recordFiling stores every copy itself
        auto next = attached->scalar(
            QStringLiteral("SELECT GEN_ID(GEN_DEPOT, 1) FROM RDB$DATABASE"));
        if (!next)
            return;
        auto insert = prepareCopyInsert(*attached);
        if (!insert)
            return;
        m_number = next->toInt();
        m_db.emplace(std::move(*attached));
        m_insert.emplace(std::move(*insert));
    });
}

CopiesAhead::~CopiesAhead()
{
    finish();
    if (!m_recorded)
        discard();
    m_worker.reset();
}

void CopiesAhead::store(const QString& name, const QByteArray& bytes)
{
    Copy* copy = &m_copies.emplace_back(Copy{FiledFile{name, bytes, {}, {}}});
    m_worker->post([this, copy] {
        packFile(copy->file);
        if (!m_db || m_failed)
            return;
        Status s = m_db->runAtomically(
            [&]() -> Status { return insertCopy(*m_insert, m_number, copy->file); });
        // A copy that could not be stored, and those after it, are stored with their set.
        m_failed = !s;
        copy->stored = bool(s);
    });
}

void CopiesAhead::finish() { m_worker->wait(); }

const CopiesAhead::Copy* CopiesAhead::copy(const QString& name) const
{
    for (const Copy& c : m_copies)
        if (c.file.name == name)
            return &c;
    return nullptr;
}

void CopiesAhead::discard()
{
    m_worker->post([this] {
        if (!m_db)
            return;
        // What cannot be deleted (a database whose history refuses it) stays unseen.
        (void)m_db->runAtomically([&]() -> Status {
            return m_db->execute(QStringLiteral("DELETE FROM DEPOTFICHIER WHERE NUMERO = :n"),
                                 {{QStringLiteral("n"), m_number}});
        });
    });
    m_worker->wait();
}

Result<int> recordFiling(const db::Database& db, const FilingRecord& given, CopiesAhead* ahead)
{
    if (ahead)
        ahead->finish();
    const int reserved = ahead ? ahead->m_number : 0;
    FilingRecord record = given;
    std::vector<const FiledFile*> toStore;
    for (FiledFile& file : record.files) {
        // A copy given ahead was packed there, and stored unless that failed.
        if (const CopiesAhead::Copy* copy = ahead ? ahead->copy(file.name) : nullptr) {
            if (!copy->stored)
                toStore.push_back(&copy->file);
            continue;
        }
        packFile(file);
        toStore.push_back(&file);
    }
    int number = 0;
    Status s = db.runAtomically([&]() -> Status {
        if (reserved > 0) {
            number = reserved;
            // Before the set makes its copies unalterable: those stored ahead that it does
            // not list go, and so does whatever a failed store may have left of the others.
            for (const CopiesAhead::Copy& copy : ahead->m_copies) {
                bool listed = false;
                for (const FiledFile& file : record.files)
                    listed = listed || file.name == copy.file.name;
                if (!copy.stored || !listed)
                    VK_TRY(db.execute(QStringLiteral("DELETE FROM DEPOTFICHIER WHERE NUMERO = "
                                                     ":n AND NOMFICHIER = :name"),
                                      {{QStringLiteral("n"), number},
                                       {QStringLiteral("name"), copy.file.name}}));
            }
        } else {
            auto next =
                db.scalar(QStringLiteral("SELECT GEN_ID(GEN_DEPOT, 1) FROM RDB$DATABASE"));
            if (!next)
                return next.error();
            number = next->toInt();
        }
        auto poste = db.scalar(QStringLiteral("SELECT POSTE FROM HISTORIQUE_POSTE"));
        if (!poste)
            return poste.error();
        VK_TRY(db.execute(
            QStringLiteral("INSERT INTO DEPOT (NUMERO, DATEHEURE, UTILISATEUR, POSTE, SOCIETE, "
                           "EXERCICE, MOIS, TYPEDEPOT, REPERTOIRE) VALUES (:n, CURRENT_TIMESTAMP, "
                           "CURRENT_USER, :poste, :company, :exercise, :month, :kind, :dir)"),
            {{QStringLiteral("n"), number},
             {QStringLiteral("poste"), *poste},
             {QStringLiteral("company"), record.company},
             {QStringLiteral("exercise"), record.exercise},
             {QStringLiteral("month"), record.month > 0 ? QVariant(record.month) : QVariant()},
             {QStringLiteral("kind"), record.type},
             {QStringLiteral("dir"), QDir::toNativeSeparators(record.directory).left(1000)}}));
        auto insert = prepareCopyInsert(db);
        if (!insert)
            return insert.error();
        for (const FiledFile* file : toStore)
            VK_TRY(insertCopy(*insert, number, *file));
        return {};
    });
    if (!s)
        return s.error().withContext(QStringLiteral("Historique des dépôts"));
    if (ahead)
        ahead->m_recorded = true;
    return number;
}

Result<std::vector<FiledSet>> readFilings(const db::Database& db, const QString& company,
                                          int exercise)
{
    QString sql = QStringLiteral(
        "SELECT D.NUMERO, D.DATEHEURE, D.UTILISATEUR, D.POSTE, D.SOCIETE, D.EXERCICE, D.MOIS, "
        "D.TYPEDEPOT, D.REPERTOIRE, F.NOMFICHIER, F.TAILLE, F.SHA256 FROM DEPOT D "
        "LEFT JOIN DEPOTFICHIER F ON F.NUMERO = D.NUMERO WHERE D.SOCIETE = :company");
    QVariantMap params{{QStringLiteral("company"), company}};
    if (exercise > 0) {
        sql += QStringLiteral(" AND D.EXERCICE = :exercise");
        params.insert(QStringLiteral("exercise"), exercise);
    }
    sql += QStringLiteral(" ORDER BY D.NUMERO, F.NOMFICHIER");
    auto rows = db.query(sql, params);
    if (!rows)
        return rows.error();
    std::vector<FiledSet> sets;
    for (const auto& row : rows->rows) {
        const int number = row[0].toInt();
        if (sets.empty() || sets.back().number != number) {
            FiledSet set;
            set.number = number;
            set.at = row[1].toDateTime();
            set.user = row[2].toString().trimmed();
            set.workstation = row[3].toString();
            set.company = row[4].toString();
            set.exercise = row[5].toInt();
            set.month = row[6].toInt();
            set.type = row[7].toString().trimmed();
            set.directory = row[8].toString();
            sets.push_back(std::move(set));
        }
        if (!row[9].isNull())
            sets.back().files.push_back(
                {row[9].toString(), row[10].toLongLong(), row[11].toString().trimmed()});
    }
    return sets;
}

Result<QStringList> restoreFiling(const db::Database& db, int number, const QString& directory)
{
    // Copies stored ahead of a set that was never recorded are not a set.
    auto rows = db.query(QStringLiteral("SELECT F.NOMFICHIER, F.TAILLE, F.SHA256, F.COMPRESSE, "
                                        "F.CONTENU FROM DEPOTFICHIER F JOIN DEPOT D ON "
                                        "D.NUMERO = F.NUMERO WHERE F.NUMERO = :n ORDER BY "
                                        "F.NOMFICHIER"),
                         {{QStringLiteral("n"), number}});
    if (!rows)
        return rows.error();
    if (rows->rows.empty())
        return Error::of(QStringLiteral("Le dépôt n° %1 n'existe pas.").arg(number));
    // Everything is read and checked before the first file is written.
    std::vector<FiledFile> files;
    for (const auto& row : rows->rows) {
        const QString name = row[0].toString();
        // A stored name is a plain file name: never a path out of the chosen directory.
        if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == u"."
            || name == u"..")
            return Error::of(QStringLiteral("Dépôt n° %1 : nom de fichier refusé « %2 ».")
                                 .arg(number)
                                 .arg(name));
        auto bytes = unpacked(row[4].toByteArray(), row[3].toString(),
                                    row[1].toLongLong());
        if (!bytes || bytes->size() != row[1].toLongLong()
            || sha256(*bytes) != row[2].toString().trimmed())
            return Error::of(QStringLiteral("Dépôt n° %1 : le fichier « %2 » conservé est "
                                            "altéré (taille ou SHA-256 différents).")
                                 .arg(number)
                                 .arg(name));
        files.push_back({name, std::move(*bytes)});
    }
    if (!QDir().mkpath(directory))
        return Error::of(QStringLiteral("Impossible de créer le répertoire « %1 ».")
                             .arg(QDir::toNativeSeparators(directory)));
    QStringList written;
    for (const FiledFile& file : files) {
        const QString path = QDir(directory).filePath(file.name);
        VK_TRY(saveFile(path, file.bytes));
        written << path;
    }
    return written;
}

} // namespace vk::history
