/*
 * Writes and reads zip archives wholly in memory with libzip, using sources over byte buffers
 * instead of files. makeZip() reports a failure by throwing, readZip() by an empty optional, so
 * malformed input is an ordinary result for its caller. libzip counts the references to a source,
 * and much of the order here is about who holds one at each step.
 */
#include "zip_archive.h"

#include <zip.h>

#include <memory>
#include <stdexcept>

namespace tsy::enginedouble {

namespace {

// Drops one reference; the source goes away with its last one.
struct SourceFree {
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;

// The whole content of an in-memory source.
QByteArray contentOf(zip_source_t *source)
{
    if (zip_source_open(source) < 0)
        throw std::runtime_error("zip: the archive cannot be read back");
    // The size is learned by seeking to the end, then the position goes back to the start for the
    // read.
    zip_source_seek(source, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(source);
    zip_source_seek(source, 0, SEEK_SET);
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(source, bytes.data(), zip_uint64_t(size));
    zip_source_close(source);
    if (read != size)
        throw std::runtime_error("zip: short read of the archive");
    return bytes;
}

} // namespace

QByteArray makeZip(const ZipEntries &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    Source buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer)
        throw std::runtime_error("zip: no buffer");
    // The archive writes into the buffer; the buffer outlives it for reading back.
    zip_source_keep(buffer.get());
    // On success the archive takes over one reference and gives it up when closed or discarded;
    // the one kept above stays with `buffer`.
    zip_t *archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    if (!archive) {
        // A failed open takes no reference, so the extra one is dropped here and `buffer` drops
        // its own.
        zip_source_free(buffer.get());
        throw std::runtime_error("zip: cannot open an archive");
    }
    for (const auto &[name, data] : entries) {
        // The data is only read at zip_close, while `entries` still holds it.
        zip_source_t *entry = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        // With the overwrite flag a repeated name replaces the earlier entry instead of failing.
        if (!entry || zip_file_add(archive, name.toUtf8().constData(), entry, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // A source that could not be added still belongs to the caller; freeing null does
            // nothing.
            zip_source_free(entry);
            zip_discard(archive);
            throw std::runtime_error("zip: cannot add an entry");
        }
    }
    if (zip_close(archive) < 0) {
        // A failed close leaves the archive open, so it must still be discarded.
        zip_discard(archive);
        throw std::runtime_error("zip: cannot write the archive");
    }
    return contentOf(buffer.get());
}

std::optional<ZipEntries> readZip(const QByteArray &archiveBytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // The source does not copy the bytes, so `archiveBytes` must stay unchanged until the archive
    // is discarded.
    zip_source_t *source = zip_source_buffer_create(archiveBytes.constData(), zip_uint64_t(archiveBytes.size()), 0, &error);
    if (!source)
        return std::nullopt;
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        zip_source_free(source);
        return std::nullopt;
    }
    ZipEntries entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) < 0) {
            zip_discard(archive);
            return std::nullopt;
        }
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!file) {
            zip_discard(archive);
            return std::nullopt;
        }
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(file, data.data(), stat.size);
        zip_fclose(file);
        // One unreadable entry rejects the whole archive; no partial list is returned.
        if (read != zip_int64_t(stat.size)) {
            zip_discard(archive);
            return std::nullopt;
        }
        entries.emplace_back(QString::fromUtf8(stat.name), std::move(data));
    }
    // Nothing was changed, so discarding closes the archive without an attempt to write, and frees
    // its source.
    zip_discard(archive);
    return entries;
}

} // namespace tsy::enginedouble
