#pragma once
// An in-memory table of string fields, kept in the order of one sort field,
// with a cursor on the current record; and the data source that binds a grid
// to it.
#include "platform/data/ByteStore.h"

#include <QCollator>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TdxMemData;
class CollationKeys;

// One column of the table. Reads and writes address the current record, or
// the record being appended.
class TField {
public:
    virtual ~TField() = default;
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    const std::string& FieldName() const { return name_; }
    int Size() const { return size_; }
    std::string DisplayLabel() const { return displayLabel_; }
    int DisplayWidth() const { return displayWidth_; }
    TdxMemData* DataSet() const { return table_; }
    int Index() const { return index_; }

    std::string AsString() const;
    inline void SetAsString(std::string_view value);

protected:
    TField(TdxMemData* table, int index, std::string name, int size, std::string displayLabel, int displayWidth);

private:
    friend class TdxMemData;
    TdxMemData* table_;
    int index_;
    std::string name_;
    int size_;
    std::string displayLabel_;
    int displayWidth_;
};

// A string field: a written value keeps at most Size() bytes (a cut may fall
// inside a multi-byte character; the bytes are kept as they are).
class TStringField : public TField {
    friend class TdxMemData;
    using TField::TField;
};

// The hidden record number: 1 for the first record posted after the table was
// opened, then 2, 3 and so on. Read only.
class TAutoIncField : public TField {
    friend class TdxMemData;
    using TField::TField;
};

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;   // an or of TLocateOption values; 0 for none

class TdxMemData : public QObject {
    Q_OBJECT
public:
    explicit TdxMemData(QObject* AOwner);
    ~TdxMemData() override;

    // Field definitions; they are kept across Close and Open.
    TStringField* AddStringField(const std::string& name, int size, const std::string& displayLabel,
                                 int displayWidth);
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField* Fields(int index) const { return fields_.at(static_cast<size_t>(index)).get(); }
    // The field of that name, or nullptr.
    TField* FindField(const std::string& name) const;
    // The field of that name; raises Exception when there is none.
    TField* FieldByName(const std::string& name) const;

    // The field whose value orders the records (none: the order of posting).
    void SetSortedField(const std::string& field);
    std::string SortedField() const { return sortedField_; }

    bool Active() const { return active_; }
    void SetActive(bool active);
    void Open();
    // Discards every record; RecId starts again from 1 at the next Open.
    void Close();

    // Starts a new, empty record and makes it current; AfterScroll fires
    // before it returns, with the record still empty.
    void Append();
    // Stores the appended record at its place by the sort field. No scroll event.
    void Post();
    // Drops the appended record.
    void Cancel();
    bool Inserting() const { return pending_; }

    // Cursor moves. First fires AfterScroll always (also on an empty table);
    // Prior and Next fire it when the cursor moves.
    void First();
    void Last();
    void Prior();
    void Next();
    // Makes the record at a 0-based row current (the grid's click).
    void MoveTo(int row);
    // Deletes the current record; the one after it (or before it, at the end)
    // becomes current and AfterScroll fires.
    void Delete();

    // 1-based position of the current record in table order; 0 when empty.
    int RecNo() const;
    int RecordCount() const { return static_cast<int>(count_ + tail_.size()); }
    bool Bof() const { return RecNo() <= 1; }
    bool Eof() const { return RecNo() == RecordCount(); }

    // Finds a record whose whole stored value equals the key byte for byte
    // (with loCaseInsensitive: equal under the table's comparison but for
    // case); the key is used whole, never cut to the field's size.
    // On the sort field with no options it bisects. Success makes the record
    // current, and a move fires AfterScroll. False on an empty or closed table.
    bool Locate(const std::string& keyFields, const std::string& keyValue, TLocateOptions options = 0);

    // Bound grids are not updated in between; they are updated once at the
    // outermost EnableControls.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // A stored value by 0-based row in table order ("" when out of range).
    std::string Value(int row, int fieldIndex) const;

    std::function<void(TdxMemData* DataSet)> AfterScroll;

Q_SIGNALS:
    // For bound controls; none is emitted while controls are disabled.
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void aboutToReset();
    void reset();
    void currentChanged(int row);   // -1: no current record

public:
    // Where a collation key's bytes lie in the table's key store; none yet
    // while `at` is npos.
    struct SortKey {
        size_t at = std::string::npos;
        size_t size = 0;
    };
    // One record: its number and where its string values start in the
    // table's store (packed one after another, each a length, then its
    // bytes), with the sort key built the first time a comparison needs it.
    struct Entry {
        mutable SortKey key;
        size_t at = 0;
        int recId = 0;
        bool plain = false;   // a well-formed "mm:ss" sort value: it compares bytewise
        uint16_t rank = 0;    // a plain value's place among the 10,000 possible ones
    };
    // Records in table order, held in chunks so that an insert in the middle
    // moves at most one chunk rather than the whole table.
    using Chunk = std::vector<Entry>;
    // A sort value being compared, with its key when one has been built.
    struct SortRef {
        std::string_view value;
        bool plain;
        SortKey* key;
    };

private:
    friend class TField;
    std::string read(int fieldIndex) const;
    void write(int fieldIndex, std::string_view value);
    void checkActive() const;
    void checkBrowse();
    void fireAfterScroll();
    void setCursor(long row, bool scroll);
    bool locateSorted(const std::string& keyValue, long& row) const;
    bool locateLinear(int fieldIndex, const std::string& keyValue, TLocateOptions options, long& row) const;
    void makeSortKey(std::string_view value, SortKey& key) const;
    std::string_view keyBytes(const SortKey& key) const { return {keys_.data() + key.at, key.size}; }
    SortRef sortRef(const Entry& entry) const;
    int compare(const SortRef& a, const SortRef& b) const;
    long upperBound(const SortRef& value) const;
    long lowerBound(const SortRef& value) const;

    const Entry* entryAt(long row) const;
    void insertAt(long row, Entry entry);
    Entry removeAt(long row);
    size_t chunkOf(long row) const;
    void reindexFrom(size_t chunk) const;
    void spareChunks() const;
    void placeTail(std::vector<Entry>& tail, int cursorRecId) const;
    void rebuild(std::vector<Entry>& all, const std::vector<uint32_t>& order, int cursorRecId) const;
    std::vector<uint32_t> sortOrder(const std::vector<Entry>& entries) const;
    void sortEntries(std::vector<Entry>& entries) const;
    std::string_view packed(const Entry& entry, int index) const;
    void resortAll();
    void settle() const;

    std::vector<std::unique_ptr<TField>> fields_;
    std::string sortedField_;
    int sortIndex_ = -1;
    QCollator collator_;
    // The same collation, for the keys of the sort field.
    std::unique_ptr<CollationKeys> keyMaker_;
    // Collation keys, one after another; dropped with the records.
    mutable std::string keys_;

    bool active_ = false;
    // Records in place; settling the tail into them changes no observable
    // result, so the const reads may do it.
    mutable std::vector<Chunk> chunks_;
    // Emptied chunks, with their memory, for the next fill to reuse.
    mutable std::vector<Chunk> spareChunks_;
    mutable std::vector<long> starts_;   // the row of each chunk's first record, in step with chunks_
    mutable size_t count_ = 0;           // records in chunks_
    // Posted while controls are disabled, in posting order, not yet in
    // place: a bulk fill sorts them once, when the order is next needed.
    mutable std::vector<Entry> tail_;
    // The packed values of every record posted since the table was opened,
    // one after another: one allocation for a whole fill, not one per record.
    // A deleted record's bytes stay until the table is closed.
    ByteStore store_;
    mutable bool cursorOnTail_ = false;  // the current record is the last one in tail_
    mutable long cursor_ = -1;           // 0-based row of the current record, -1 for none
    bool pending_ = false;               // a record is appended and not yet posted
    bool pendingModified_ = false;
    // Its values: written in field order, straight after the store's last
    // record from pendingAt_ on (pendingNext_ the next field to come); else
    // in pendingValues_, by field index.
    bool pendingDirect_ = true;
    size_t pendingAt_ = 0;
    int pendingNext_ = 1;
    std::vector<std::string> pendingValues_;
    int nextRecId_ = 1;
    int disableCount_ = 0;
};

// Inline, since a fill writes every value through here: the usual write, the
// next field of an appended record in field order, is two appends to the
// store.
inline void TField::SetAsString(std::string_view value)
{
    TdxMemData& table = *table_;
    if (value.size() > static_cast<size_t>(size_))
        value = value.substr(0, static_cast<size_t>(size_));
    if (table.pending_ && table.pendingDirect_ && index_ == table.pendingNext_ && value.size() < 0x80) {
        table.pendingModified_ = true;
        table.store_.push_back(static_cast<char>(value.size()));   // the length, in one byte below 128
        table.store_.append(value);
        ++table.pendingNext_;
        return;
    }
    table.write(index_, value);
}

// Binds a grid to a table.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* AOwner);
    void SetDataSet(TdxMemData* dataSet);
    TdxMemData* DataSet() const { return dataSet_; }

Q_SIGNALS:
    void dataSetChanged();

private:
    QPointer<TdxMemData> dataSet_;
};
