#include "platform/data/MemData.h"

#include "platform/base/CodePage.h"
#include "platform/base/Events.h"
#include "platform/base/Exceptions.h"

#include <QLocale>
#include <algorithm>

namespace {
// Chunks split when they reach twice this size; inserts move at most one chunk.
constexpr size_t kChunkSize = 128;
const char* const kRecIdName = "RecId";
}  // namespace

struct TdxMemData::Record {
    int recId = 0;
    bool modified = false;
    std::vector<std::string> values;
};

// --- TField -----------------------------------------------------------------

TField::TField(TdxMemData* table, int index, std::string name, int size, std::string displayLabel, int displayWidth)
    : table_(table), index_(index), name_(std::move(name)), size_(size), displayLabel_(std::move(displayLabel)),
      displayWidth_(displayWidth)
{
}

std::string TField::AsString() const
{
    return table_->read(index_);
}

void TField::SetAsString(const std::string& value)
{
    table_->write(index_, value);
}

// --- TdxMemData -------------------------------------------------------------

TdxMemData::TdxMemData(QObject* AOwner) : QObject(AOwner), collator_(QLocale().collation())
{
    // Case-sensitive, as the user's locale orders text: "apple" < "Rain" < "Zoo".
    collator_.setCaseSensitivity(Qt::CaseSensitive);
    fields_.push_back(std::unique_ptr<TField>(new TAutoIncField(this, 0, kRecIdName, 4, kRecIdName, 10)));
}

TdxMemData::~TdxMemData() = default;

TStringField* TdxMemData::AddStringField(const std::string& name, int size, const std::string& displayLabel,
                                         int displayWidth)
{
    if (active_)
        throw Exception("Cannot perform this operation on an open dataset");
    if (FindField(name))
        throw Exception("Duplicate field name '" + name + "'");
    if (size <= 0)
        throw Exception("Invalid field size for '" + name + "'");
    const int index = FieldCount();
    auto* field = new TStringField(this, index, name, size, displayLabel, displayWidth);
    fields_.push_back(std::unique_ptr<TField>(field));
    if (name == sortedField_)
        sortIndex_ = index;
    return field;
}

TField* TdxMemData::FindField(const std::string& name) const
{
    for (const auto& field : fields_)
        if (field->FieldName() == name)
            return field.get();
    return nullptr;
}

TField* TdxMemData::FieldByName(const std::string& name) const
{
    TField* field = FindField(name);
    if (!field)
        throw Exception(objectName().toStdString() + ": Field '" + name + "' not found");
    return field;
}

void TdxMemData::SetSortedField(const std::string& field)
{
    sortedField_ = field;
    const TField* found = FindField(field);
    sortIndex_ = found ? found->Index() : -1;
    if (count_ > 0)
        resortAll();
}

void TdxMemData::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

void TdxMemData::Open()
{
    if (active_)
        return;
    active_ = true;
    nextRecId_ = 1;
    if (!ControlsDisabled()) {
        emit aboutToReset();
        emit reset();
        emit currentChanged(-1);
    }
}

void TdxMemData::Close()
{
    if (!active_)
        return;
    if (!ControlsDisabled())
        emit aboutToReset();
    pending_.reset();
    chunks_.clear();
    starts_.clear();
    count_ = 0;
    cursor_ = -1;
    active_ = false;
    if (!ControlsDisabled()) {
        emit reset();
        emit currentChanged(-1);
    }
}

void TdxMemData::checkActive() const
{
    if (!active_)
        throw Exception("Cannot perform this operation on a closed dataset");
}

// Leaves insert state before a move, as a data set does: a record that was
// written to is posted, an untouched one is dropped.
void TdxMemData::checkBrowse()
{
    if (!pending_)
        return;
    if (pending_->modified)
        Post();
    else
        Cancel();
}

void TdxMemData::Append()
{
    checkActive();
    checkBrowse();
    pending_ = std::make_unique<Record>();
    pending_->values.resize(fields_.size());
    fireAfterScroll();
}

void TdxMemData::Cancel()
{
    pending_.reset();
}

void TdxMemData::Post()
{
    checkActive();
    if (!pending_)
        return;
    Entry entry{std::nullopt, std::move(pending_)};
    entry.record->recId = nextRecId_++;
    long row = static_cast<long>(count_);
    if (sortIndex_ >= 0) {
        // The collation key is computed once, here.
        entry.key = makeSortKey(entry.record->values[static_cast<size_t>(sortIndex_)]);
        // After any equal keys: equal names keep the order of posting.
        row = upperBound(*entry.key);
    }
    const bool notify = !ControlsDisabled();
    if (notify)
        emit rowAboutToBeInserted(static_cast<int>(row));
    insertAt(row, std::move(entry));
    if (notify)
        emit rowInserted(static_cast<int>(row));
    setCursor(row, false);
}

void TdxMemData::First()
{
    checkActive();
    checkBrowse();
    setCursor(count_ > 0 ? 0 : -1, true);
}

void TdxMemData::Last()
{
    checkActive();
    checkBrowse();
    setCursor(static_cast<long>(count_) - 1, true);
}

void TdxMemData::Prior()
{
    checkActive();
    checkBrowse();
    if (cursor_ > 0)
        setCursor(cursor_ - 1, true);
}

void TdxMemData::Next()
{
    checkActive();
    checkBrowse();
    if (cursor_ + 1 < static_cast<long>(count_))
        setCursor(cursor_ + 1, true);
}

void TdxMemData::MoveTo(int row)
{
    checkActive();
    checkBrowse();
    if (row < 0 || static_cast<size_t>(row) >= count_ || row == cursor_)
        return;
    setCursor(row, true);
}

void TdxMemData::Delete()
{
    checkActive();
    if (pending_) {
        Cancel();
        return;
    }
    if (count_ == 0 || cursor_ < 0)
        throw Exception("Cannot perform this operation on an empty dataset");
    const long row = cursor_;
    const bool notify = !ControlsDisabled();
    if (notify)
        emit rowAboutToBeRemoved(static_cast<int>(row));
    removeAt(row);
    if (notify)
        emit rowRemoved(static_cast<int>(row));
    setCursor(count_ == 0 ? -1 : std::min(row, static_cast<long>(count_) - 1), true);
}

int TdxMemData::RecNo() const
{
    if (!active_)
        return 0;
    if (pending_)
        return static_cast<int>(count_) + 1;   // an appended record stands at the end until posted
    return static_cast<int>(cursor_ + 1);
}

void TdxMemData::setCursor(long row, bool scroll)
{
    cursor_ = row;
    if (!ControlsDisabled())
        emit currentChanged(static_cast<int>(row));
    if (scroll)
        fireAfterScroll();
}

void TdxMemData::fireAfterScroll()
{
    if (AfterScroll)
        RaiseEvent([this] { AfterScroll(this); });
}

bool TdxMemData::Locate(const std::string& keyFields, const std::string& keyValue, TLocateOptions options)
{
    if (!active_)
        return false;
    const TField* field = FieldByName(keyFields);
    checkBrowse();
    if (count_ == 0)
        return false;
    long row = -1;
    const bool found = (options == 0 && field->Index() == sortIndex_)
                           ? locateSorted(keyValue, row)
                           : locateLinear(field->Index(), keyValue, options, row);
    if (!found)
        return false;
    if (row != cursor_)
        setCursor(row, true);
    else if (!ControlsDisabled())
        emit currentChanged(static_cast<int>(row));   // the grid shows it again
    return true;
}

// Equal collation keys only make a candidate range (bytes that are not valid
// text, or canonically equivalent spellings, give equal keys): the record
// found is the first in that range whose stored bytes equal the key's.
bool TdxMemData::locateSorted(const std::string& keyValue, long& row) const
{
    const QCollatorSortKey key = makeSortKey(keyValue);
    for (long r = lowerBound(key); r < static_cast<long>(count_); ++r) {
        const Entry* entry = entryAt(r);
        if (entry->key->compare(key) != 0)
            break;
        if (entry->record->values[static_cast<size_t>(sortIndex_)] == keyValue) {
            row = r;
            return true;
        }
    }
    return false;
}

bool TdxMemData::locateLinear(int fieldIndex, const std::string& keyValue, TLocateOptions options, long& row) const
{
    const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QCollator collator = collator_;
    collator.setCaseSensitivity(cs);
    const QString key = FromSystemBytes(keyValue);
    for (long r = 0; r < static_cast<long>(count_); ++r) {
        const std::string& value = at(r)->values[static_cast<size_t>(fieldIndex)];
        bool match = false;
        if (options & loPartialKey)
            match = FromSystemBytes(value).startsWith(key, cs);
        else if (cs == Qt::CaseInsensitive)
            match = collator.compare(FromSystemBytes(value), key) == 0;
        else
            match = value == keyValue;   // the whole stored value, byte for byte
        if (match) {
            row = r;
            return true;
        }
    }
    return false;
}

QCollatorSortKey TdxMemData::makeSortKey(const std::string& value) const
{
    return collator_.sortKey(FromSystemBytes(value));
}

// Bisects over the chunks by their last keys, then inside the one chunk.
template <class ChunkIsBefore, class InChunk>
static long bisect(const std::vector<TdxMemData::Chunk>& chunks, const std::vector<long>& starts, long count,
                   ChunkIsBefore chunkIsBefore, InChunk inChunk)
{
    const auto chunk = std::partition_point(chunks.begin(), chunks.end(), chunkIsBefore);
    if (chunk == chunks.end())
        return count;
    return starts[static_cast<size_t>(chunk - chunks.begin())] + static_cast<long>(inChunk(*chunk) - chunk->begin());
}

long TdxMemData::upperBound(const QCollatorSortKey& key) const
{
    return bisect(
        chunks_, starts_, static_cast<long>(count_),
        [&](const Chunk& chunk) { return chunk.back().key->compare(key) <= 0; },
        [&](const Chunk& chunk) {
            return std::upper_bound(chunk.begin(), chunk.end(), key, [](const QCollatorSortKey& k, const Entry& e) {
                return k.compare(*e.key) < 0;
            });
        });
}

long TdxMemData::lowerBound(const QCollatorSortKey& key) const
{
    return bisect(
        chunks_, starts_, static_cast<long>(count_),
        [&](const Chunk& chunk) { return chunk.back().key->compare(key) < 0; },
        [&](const Chunk& chunk) {
            return std::lower_bound(chunk.begin(), chunk.end(), key, [](const Entry& e, const QCollatorSortKey& k) {
                return e.key->compare(k) < 0;
            });
        });
}

const TdxMemData::Entry* TdxMemData::entryAt(long row) const
{
    if (row < 0 || row >= static_cast<long>(count_))
        return nullptr;
    const size_t chunk = chunkOf(row);
    return &chunks_[chunk][static_cast<size_t>(row - starts_[chunk])];
}

// The chunk that holds the row, by bisection over the chunks' first rows.
size_t TdxMemData::chunkOf(long row) const
{
    return static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), row) - starts_.begin()) - 1;
}

void TdxMemData::reindexFrom(size_t chunk)
{
    starts_.resize(chunks_.size());
    for (size_t c = chunk; c < chunks_.size(); ++c)
        starts_[c] = c == 0 ? 0 : starts_[c - 1] + static_cast<long>(chunks_[c - 1].size());
}

TdxMemData::Record* TdxMemData::at(long row) const
{
    const Entry* entry = entryAt(row);
    return entry ? entry->record.get() : nullptr;
}

void TdxMemData::insertAt(long row, Entry entry)
{
    // A row between two chunks goes to the end of the earlier one.
    size_t chunk = 0;
    if (chunks_.empty() || (row == static_cast<long>(count_) && chunks_.back().size() >= 2 * kChunkSize)) {
        chunks_.emplace_back();
        chunk = chunks_.size() - 1;
    } else if (row > 0) {
        chunk = chunkOf(row - 1);
    }
    if (chunk >= starts_.size())
        reindexFrom(chunk);
    Chunk& target = chunks_[chunk];
    target.insert(target.begin() + (row - starts_[chunk]), std::move(entry));
    ++count_;
    if (target.size() >= 2 * kChunkSize) {
        Chunk tail(std::make_move_iterator(target.begin() + kChunkSize), std::make_move_iterator(target.end()));
        target.resize(kChunkSize);
        chunks_.insert(chunks_.begin() + static_cast<long>(chunk) + 1, std::move(tail));
    }
    reindexFrom(chunk);
}

TdxMemData::Entry TdxMemData::removeAt(long row)
{
    const size_t chunk = chunkOf(row);
    Chunk& source = chunks_[chunk];
    const auto at = source.begin() + (row - starts_[chunk]);
    Entry entry = std::move(*at);
    source.erase(at);
    if (source.empty())
        chunks_.erase(chunks_.begin() + static_cast<long>(chunk));
    --count_;
    reindexFrom(chunk);
    return entry;
}

void TdxMemData::resortAll()
{
    if (!ControlsDisabled())
        emit aboutToReset();
    const Record* current = at(cursor_);
    std::vector<Entry> all;
    all.reserve(count_);
    for (Chunk& chunk : chunks_)
        for (Entry& entry : chunk)
            all.push_back(std::move(entry));
    chunks_.clear();
    starts_.clear();
    count_ = 0;
    if (sortIndex_ >= 0) {
        for (Entry& entry : all)
            entry.key = makeSortKey(entry.record->values[static_cast<size_t>(sortIndex_)]);
        std::stable_sort(all.begin(), all.end(),
                         [](const Entry& a, const Entry& b) { return a.key->compare(*b.key) < 0; });
    }
    cursor_ = -1;
    for (Entry& entry : all) {
        if (entry.record.get() == current)
            cursor_ = static_cast<long>(count_);
        insertAt(static_cast<long>(count_), std::move(entry));
    }
    if (!ControlsDisabled()) {
        emit reset();
        emit currentChanged(static_cast<int>(cursor_));
    }
}

std::string TdxMemData::read(int fieldIndex) const
{
    const Record* record = pending_ ? pending_.get() : at(cursor_);
    if (!record)
        return {};
    if (fieldIndex == 0)
        return record->recId > 0 ? std::to_string(record->recId) : std::string();
    return record->values[static_cast<size_t>(fieldIndex)];
}

void TdxMemData::write(int fieldIndex, const std::string& value)
{
    checkActive();
    if (!pending_)
        throw Exception("Dataset not in edit or insert mode");
    const TField* field = fields_[static_cast<size_t>(fieldIndex)].get();
    if (fieldIndex == 0)
        throw Exception("Field '" + field->FieldName() + "' cannot be modified");
    // Cut to the field's size in bytes, even inside a multi-byte character.
    pending_->values[static_cast<size_t>(fieldIndex)] = value.substr(0, static_cast<size_t>(field->Size()));
    pending_->modified = true;
}

std::string TdxMemData::Value(int row, int fieldIndex) const
{
    const Record* record = at(row);
    if (!record || fieldIndex < 0 || fieldIndex >= FieldCount())
        return {};
    if (fieldIndex == 0)
        return std::to_string(record->recId);
    return record->values[static_cast<size_t>(fieldIndex)];
}

void TdxMemData::DisableControls()
{
    ++disableCount_;
}

void TdxMemData::EnableControls()
{
    if (disableCount_ == 0)
        return;
    if (--disableCount_ == 0) {
        emit aboutToReset();
        emit reset();
        emit currentChanged(static_cast<int>(cursor_));
    }
}

// --- TDataSource ------------------------------------------------------------

TDataSource::TDataSource(QObject* AOwner) : QObject(AOwner) {}

void TDataSource::SetDataSet(TdxMemData* dataSet)
{
    if (dataSet_ == dataSet)
        return;
    dataSet_ = dataSet;
    emit dataSetChanged();
}
