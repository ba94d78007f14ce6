#include "platform/data/MemData.h"

#include "platform/base/CodePage.h"
#include "platform/base/Events.h"
#include "platform/base/Exceptions.h"
#include "platform/data/CollationKeys.h"

#include <QLocale>
#include <algorithm>
#include <cstring>
#include <type_traits>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

static_assert(std::is_nothrow_move_constructible_v<TdxMemData::Entry>, "records move in every sort and insert");

namespace {
// Chunks split when they reach twice this size; inserts move at most one chunk.
constexpr size_t kChunkSize = 128;
// A table that held this many records hands its memory back to the system
// when it closes; a smaller one keeps its buffers for the next fill.
constexpr size_t kTrimRecords = 32768;
const char* const kRecIdName = "RecId";

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Two-digit minutes and seconds: such values order bytewise exactly as any
// collation orders them, so they need no collation key.
bool isPlainTime(std::string_view v)
{
    return v.size() == 5 && isDigit(v[0]) && isDigit(v[1]) && v[2] == ':' && isDigit(v[3]) && isDigit(v[4]);
}

void putLength(ByteStore& out, size_t n)
{
    while (n >= 0x80) {
        out.push_back(static_cast<char>((n & 0x7F) | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<char>(n));
}

// The value of the string field `index` (counted from 0, RecId not counted)
// in a packed record.
std::string_view packedValue(const char* data, int index)
{
    size_t pos = 0;
    for (int i = 0;; ++i) {
        size_t n = 0;
        int shift = 0;
        unsigned char c = 0;
        do {
            c = static_cast<unsigned char>(data[pos++]);
            n |= static_cast<size_t>(c & 0x7F) << shift;
            shift += 7;
        } while (c & 0x80);
        if (i == index)
            return {data + pos, n};
        pos += n;
    }
}

// The sort value of a plain "mm:ss" as a number below 10000, in its order.
unsigned plainRank(std::string_view v)
{
    return static_cast<unsigned>((v[0] - '0') * 1000 + (v[1] - '0') * 100 + (v[3] - '0') * 10 + (v[4] - '0'));
}

}  // namespace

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

// --- TdxMemData -------------------------------------------------------------

TdxMemData::TdxMemData(QObject* AOwner)
    : QObject(AOwner), collator_(QLocale().collation()), keyMaker_(std::make_unique<CollationKeys>(collator_.locale()))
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
        if (field->name_ == name)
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
    sortIndex_ = found && found->Index() > 0 ? found->Index() : -1;   // by RecId is the order of posting
    if (RecordCount() > 0)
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
    pending_ = false;
    const size_t held = count_ + tail_.size();
    // A table is often filled anew right after (the lyric table for every
    // song): it keeps its buffers, emptied, so the next fill neither grows
    // them again nor touches fresh pages. A big table's memory goes back.
    spareChunks();
    starts_.clear();
    tail_.clear();
    store_.clear();
    keys_.clear();
    if (held >= kTrimRecords) {
        std::vector<Chunk>().swap(chunks_);
        std::vector<Chunk>().swap(spareChunks_);
        std::vector<long>().swap(starts_);
        std::vector<Entry>().swap(tail_);
        store_.release();
        std::string().swap(keys_);
    }
    cursorOnTail_ = false;
    count_ = 0;
    cursor_ = -1;
    active_ = false;
#if defined(__GLIBC__)
    // Many small freed blocks stay with the allocator, scattered over its
    // heap; a big table's worth is handed back at once.
    if (held >= kTrimRecords)
        malloc_trim(0);
#endif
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
    if (pendingModified_)
        Post();
    else
        Cancel();
}

void TdxMemData::Append()
{
    checkActive();
    checkBrowse();
    // Values written in field order go straight to the end of the store,
    // packed as the record will keep them.
    pendingAt_ = store_.size();
    pendingNext_ = 1;
    pendingDirect_ = true;
    pending_ = true;
    pendingModified_ = false;
    fireAfterScroll();
}

void TdxMemData::Cancel()
{
    if (pending_ && pendingDirect_)
        store_.truncate(pendingAt_);
    pending_ = false;
}

void TdxMemData::Post()
{
    checkActive();
    if (!pending_)
        return;
    Entry entry;
    entry.recId = nextRecId_++;
    if (pendingDirect_) {
        entry.at = pendingAt_;
        for (; pendingNext_ < FieldCount(); ++pendingNext_)
            putLength(store_, 0);   // fields not written stay empty
    } else {
        entry.at = store_.size();
        for (size_t i = 1; i < pendingValues_.size(); ++i) {
            putLength(store_, pendingValues_[i].size());
            store_.append(pendingValues_[i]);
        }
    }
    if (sortIndex_ > 0) {
        const std::string_view value = packed(entry, sortIndex_ - 1);
        entry.plain = isPlainTime(value);
        if (entry.plain)
            entry.rank = static_cast<uint16_t>(plainRank(value));
    }
    pending_ = false;

    if (ControlsDisabled()) {
        // No grid is told of rows now, so the record finds its place later,
        // with the others posted meanwhile.
        tail_.push_back(std::move(entry));
        cursorOnTail_ = true;
        return;
    }
    settle();
    long row = static_cast<long>(count_);
    if (sortIndex_ > 0)
        row = upperBound(sortRef(entry));   // after any equal values: equal names keep the order of posting
    emit rowAboutToBeInserted(static_cast<int>(row));
    insertAt(row, std::move(entry));
    emit rowInserted(static_cast<int>(row));
    setCursor(row, false);
}

// Puts the records posted while controls were disabled in their places. The
// current record stays the one it was (the last posted, after a post).
void TdxMemData::settle() const
{
    if (tail_.empty())
        return;
    int cursorRecId = 0;
    if (cursorOnTail_)
        cursorRecId = tail_.back().recId;
    else if (cursor_ >= 0 && cursor_ < static_cast<long>(count_))
        cursorRecId = chunks_[chunkOf(cursor_)][static_cast<size_t>(cursor_ - starts_[chunkOf(cursor_)])].recId;
    cursorOnTail_ = false;
    // Swapped out while it is placed, and its buffer handed back after, so
    // that the next fill appends without growing it again.
    std::vector<Entry> tail;
    tail.swap(tail_);
    placeTail(tail, cursorRecId);
    tail.clear();
    tail_.swap(tail);
}

void TdxMemData::placeTail(std::vector<Entry>& tail, int cursorRecId) const
{
    if (count_ == 0) {
        // The usual bulk fill: the chunks are filled straight in sorted order.
        rebuild(tail, sortIndex_ > 0 ? sortOrder(tail) : std::vector<uint32_t>(), cursorRecId);
        return;
    }
    if (sortIndex_ > 0)
        sortEntries(tail);
    if (tail.size() * 8 < count_) {
        // A few records into many: each by bisection.
        long cursor = cursorRecId == 0 ? -1 : cursor_;
        for (Entry& entry : tail) {
            const long row = sortIndex_ > 0 ? upperBound(sortRef(entry)) : static_cast<long>(count_);
            const bool isCurrent = entry.recId == cursorRecId;
            const_cast<TdxMemData*>(this)->insertAt(row, std::move(entry));
            if (isCurrent)
                cursor = row;
            else if (cursor >= row)
                ++cursor;
        }
        cursor_ = cursor;
        return;
    }
    // Many records: one merge, the records already placed first among equals.
    std::vector<Entry> all;
    all.reserve(count_ + tail.size());
    auto next = tail.begin();
    for (Chunk& chunk : chunks_)
        for (Entry& entry : chunk) {
            if (sortIndex_ > 0)
                for (; next != tail.end() && compare(sortRef(*next), sortRef(entry)) < 0; ++next)
                    all.push_back(std::move(*next));
            all.push_back(std::move(entry));
        }
    for (; next != tail.end(); ++next)
        all.push_back(std::move(*next));
    rebuild(all, {}, cursorRecId);
}

// A stable order by the sort field, as indices into the records. The sort
// values are read out once and indices are sorted, so a step moves four
// bytes, not a record.
std::vector<uint32_t> TdxMemData::sortOrder(const std::vector<Entry>& entries) const
{
    bool allPlain = true;
    for (const Entry& entry : entries)
        allPlain = allPlain && entry.plain;
    std::vector<uint32_t> order(entries.size());
    if (allPlain && entries.size() >= 256) {
        // Plain "mm:ss" values take one of 10,000 ranks, ordered as their
        // bytes are: a counting sort, stable and in one pass.
        std::vector<uint32_t> starts(10001, 0);
        for (const Entry& entry : entries)
            ++starts[entry.rank + 1u];
        for (size_t r = 1; r < starts.size(); ++r)
            starts[r] += starts[r - 1];
        for (uint32_t i = 0; i < entries.size(); ++i)
            order[starts[entries[i].rank]++] = i;
    } else {
        std::vector<SortRef> refs;
        refs.reserve(entries.size());
        for (const Entry& entry : entries)
            refs.push_back(sortRef(entry));
        for (uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return compare(refs[a], refs[b]) < 0; });
    }
    return order;
}

void TdxMemData::sortEntries(std::vector<Entry>& entries) const
{
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    for (const uint32_t i : sortOrder(entries))
        sorted.push_back(std::move(entries[i]));
    entries.swap(sorted);
}

// Empties the chunks and keeps them, with the memory they hold, for the next
// fill.
void TdxMemData::spareChunks() const
{
    for (Chunk& chunk : chunks_) {
        chunk.clear();
        spareChunks_.push_back(std::move(chunk));
    }
    chunks_.clear();
}

// Refills the chunks from the records taken in the given order (none: as
// they stand); the record numbered cursorRecId becomes current (none for 0).
void TdxMemData::rebuild(std::vector<Entry>& all, const std::vector<uint32_t>& order, int cursorRecId) const
{
    spareChunks();
    count_ = 0;
    cursor_ = -1;
    chunks_.reserve(all.size() / kChunkSize + 1);
    for (size_t i = 0; i < all.size(); i += kChunkSize) {
        const size_t end = std::min(all.size(), i + kChunkSize);
        Chunk& chunk = chunks_.emplace_back();
        if (!spareChunks_.empty()) {
            chunk.swap(spareChunks_.back());
            spareChunks_.pop_back();
        }
        chunk.reserve(2 * kChunkSize);
        for (size_t j = i; j < end; ++j) {
            Entry& entry = all[order.empty() ? j : order[j]];
            if (entry.recId == cursorRecId && cursorRecId != 0)
                cursor_ = static_cast<long>(j);
            chunk.push_back(std::move(entry));
        }
    }
    count_ = all.size();
    starts_.clear();
    reindexFrom(0);
}

void TdxMemData::First()
{
    checkActive();
    checkBrowse();
    settle();
    setCursor(count_ > 0 ? 0 : -1, true);
}

void TdxMemData::Last()
{
    checkActive();
    checkBrowse();
    settle();
    setCursor(static_cast<long>(count_) - 1, true);
}

void TdxMemData::Prior()
{
    checkActive();
    checkBrowse();
    settle();
    if (cursor_ > 0)
        setCursor(cursor_ - 1, true);
}

void TdxMemData::Next()
{
    checkActive();
    checkBrowse();
    settle();
    if (cursor_ + 1 < static_cast<long>(count_))
        setCursor(cursor_ + 1, true);
}

void TdxMemData::MoveTo(int row)
{
    checkActive();
    checkBrowse();
    settle();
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
    settle();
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
        return RecordCount() + 1;   // an appended record stands at the end until posted
    settle();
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
    settle();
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
    SortKey key;
    const SortRef probe{keyValue, isPlainTime(keyValue), &key};
    for (long r = lowerBound(probe); r < static_cast<long>(count_); ++r) {
        const SortRef candidate = sortRef(*entryAt(r));
        if (compare(candidate, probe) != 0)
            break;
        if (candidate.value == keyValue) {
            row = r;
            return true;
        }
    }
    return false;
}

bool TdxMemData::locateLinear(int fieldIndex, const std::string& keyValue, TLocateOptions options, long& row) const
{
    if (fieldIndex == 0)
        return false;   // RecId is not looked up
    const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QCollator collator = collator_;
    collator.setCaseSensitivity(cs);
    const QString key = FromSystemBytes(keyValue);
    for (long r = 0; r < static_cast<long>(count_); ++r) {
        const std::string_view value = packed(*entryAt(r), fieldIndex - 1);
        bool match = false;
        if (options & loPartialKey)
            match = FromSystemBytes(std::string(value)).startsWith(key, cs);
        else if (cs == Qt::CaseInsensitive)
            match = collator.compare(FromSystemBytes(std::string(value)), key) == 0;
        else
            match = value == keyValue;   // the whole stored value, byte for byte
        if (match) {
            row = r;
            return true;
        }
    }
    return false;
}

// Appends the value's collation key to the key store.
void TdxMemData::makeSortKey(std::string_view value, SortKey& key) const
{
    key.at = keys_.size();
    key.size = keyMaker_->Append(value, keys_);
}

std::string_view TdxMemData::packed(const Entry& entry, int index) const
{
    return packedValue(store_.data() + entry.at, index);
}

TdxMemData::SortRef TdxMemData::sortRef(const Entry& entry) const
{
    return {packed(entry, sortIndex_ - 1), entry.plain, &entry.key};
}

// The table's order: bytewise between two plain "mm:ss" values, else by
// collation key, each built once, the first time it is needed.
int TdxMemData::compare(const SortRef& a, const SortRef& b) const
{
    if (a.plain && b.plain)
        return a.value.compare(b.value);
    if (a.key->at == std::string::npos)
        makeSortKey(a.value, *a.key);
    if (b.key->at == std::string::npos)
        makeSortKey(b.value, *b.key);
    const std::string_view x = keyBytes(*a.key), y = keyBytes(*b.key);
    const int c = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
    return c != 0 ? c : x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

// Bisects over the chunks by their last records, then inside the one chunk.
template <class ChunkIsBefore, class InChunk>
static long bisect(const std::vector<TdxMemData::Chunk>& chunks, const std::vector<long>& starts, long count,
                   ChunkIsBefore chunkIsBefore, InChunk inChunk)
{
    const auto chunk = std::partition_point(chunks.begin(), chunks.end(), chunkIsBefore);
    if (chunk == chunks.end())
        return count;
    return starts[static_cast<size_t>(chunk - chunks.begin())] + static_cast<long>(inChunk(*chunk) - chunk->begin());
}

long TdxMemData::upperBound(const SortRef& value) const
{
    return bisect(
        chunks_, starts_, static_cast<long>(count_),
        [&](const Chunk& chunk) { return compare(sortRef(chunk.back()), value) <= 0; },
        [&](const Chunk& chunk) {
            return std::upper_bound(chunk.begin(), chunk.end(), value, [this](const SortRef& v, const Entry& e) {
                return compare(v, sortRef(e)) < 0;
            });
        });
}

long TdxMemData::lowerBound(const SortRef& value) const
{
    return bisect(
        chunks_, starts_, static_cast<long>(count_),
        [&](const Chunk& chunk) { return compare(sortRef(chunk.back()), value) < 0; },
        [&](const Chunk& chunk) {
            return std::lower_bound(chunk.begin(), chunk.end(), value, [this](const Entry& e, const SortRef& v) {
                return compare(sortRef(e), v) < 0;
            });
        });
}

const TdxMemData::Entry* TdxMemData::entryAt(long row) const
{
    settle();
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

void TdxMemData::reindexFrom(size_t chunk) const
{
    starts_.resize(chunks_.size());
    for (size_t c = chunk; c < chunks_.size(); ++c)
        starts_[c] = c == 0 ? 0 : starts_[c - 1] + static_cast<long>(chunks_[c - 1].size());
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
    settle();
    if (!ControlsDisabled())
        emit aboutToReset();
    const Entry* current = entryAt(cursor_);
    const int cursorRecId = current ? current->recId : 0;
    keys_.clear();
    std::vector<Entry> all;
    all.reserve(count_);
    for (Chunk& chunk : chunks_)
        for (Entry& entry : chunk) {
            entry.key = {};
            entry.plain = sortIndex_ > 0 && isPlainTime(packed(entry, sortIndex_ - 1));
            entry.rank = entry.plain ? static_cast<uint16_t>(plainRank(packed(entry, sortIndex_ - 1))) : 0;
            all.push_back(std::move(entry));
        }
    if (sortIndex_ > 0)
        sortEntries(all);
    rebuild(all, {}, cursorRecId);
    if (!ControlsDisabled()) {
        emit reset();
        emit currentChanged(static_cast<int>(cursor_));
    }
}

std::string TdxMemData::read(int fieldIndex) const
{
    if (pending_) {
        if (fieldIndex == 0)
            return {};
        if (!pendingDirect_)
            return pendingValues_[static_cast<size_t>(fieldIndex)];
        if (fieldIndex >= pendingNext_)
            return {};
        return std::string(packedValue(store_.data() + pendingAt_, fieldIndex - 1));
    }
    return Value(static_cast<int>(RecNo() - 1), fieldIndex);
}

void TdxMemData::write(int fieldIndex, std::string_view value)
{
    checkActive();
    if (!pending_)
        throw Exception("Dataset not in edit or insert mode");
    const TField* field = fields_[static_cast<size_t>(fieldIndex)].get();
    if (fieldIndex == 0)
        throw Exception("Field '" + field->FieldName() + "' cannot be modified");
    // Cut to the field's size in bytes, even inside a multi-byte character.
    value = value.substr(0, static_cast<size_t>(field->Size()));
    pendingModified_ = true;
    if (pendingDirect_ && fieldIndex >= pendingNext_) {
        for (; pendingNext_ < fieldIndex; ++pendingNext_)
            putLength(store_, 0);
        putLength(store_, value.size());
        store_.append(value);
        pendingNext_ = fieldIndex + 1;
        return;
    }
    if (pendingDirect_) {
        // A field written again or out of order: the record is finished
        // apart from the store instead.
        pendingValues_.assign(fields_.size(), std::string());
        for (int i = 1; i < pendingNext_; ++i)
            pendingValues_[static_cast<size_t>(i)] = packedValue(store_.data() + pendingAt_, i - 1);
        pendingValues_[static_cast<size_t>(fieldIndex)].assign(value);
        store_.truncate(pendingAt_);
        pendingDirect_ = false;
        return;
    }
    pendingValues_[static_cast<size_t>(fieldIndex)].assign(value);
}

std::string TdxMemData::Value(int row, int fieldIndex) const
{
    const Entry* entry = entryAt(row);
    if (!entry || fieldIndex < 0 || fieldIndex >= FieldCount())
        return {};
    if (fieldIndex == 0)
        return std::to_string(entry->recId);
    return std::string(packed(*entry, fieldIndex - 1));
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
        settle();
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
