// Listing a folder of N empty ".mp3" files into the playlist table with its
// grid attached and told of every row as it is posted, against a bare
// opendir/readdir + stat scan of the same folder. The window's own listing
// holds the grid's updates back until the end; bench_listing measures that.
#include "bench/BenchCommon.h"
#include "platform/data/DBGrid.h"
#include "platform/base/FileNames.h"
#include "platform/data/FileSearch.h"
#include "platform/data/MemData.h"

#include <QApplication>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <vector>

namespace {

using bench::Clock;
using bench::MillisecondsSince;

// A listing's steps, each post reaching the attached, shown grid at once:
// search, append, write both fields, post, then First.
double listing(const std::string& folder, TdxMemData& table, int& found)
{
    const auto start = Clock::now();
    table.Close();
    table.Open();
    TSearchRec rec;
    int result = FindFirst(folder + "/*.mp3", faAnyFile, rec);
    while (result == 0) {
        if (rec.Name != "." && rec.Name != ".." && !(rec.Attr & faDirectory)) {
            const std::string path = folder + "/" + rec.Name;
            const std::string name = ExtractFileName(path);
            table.Append();
            table.FieldByName("FileName")->SetAsString(name.substr(0, name.rfind('.')));
            table.FieldByName("FileName2")->SetAsString(path);
            table.Post();
        }
        result = FindNext(rec);
    }
    FindClose(rec);
    table.First();
    found = table.RecordCount();
    return MillisecondsSince(start);
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);

    TdxMemData table(nullptr);
    table.AddStringField("FileName", 40, "檔案名稱", 28);
    table.AddStringField("FileLeng", 6, " 時 間", 9);
    table.AddStringField("FileName2", 120, "檔案路徑", 168);
    table.SetSortedField("FileName");
    table.Open();
    table.AfterScroll = [](TdxMemData*) {};
    TDataSource source(nullptr);
    source.SetDataSet(&table);
    TdxDBGrid grid;
    grid.AddColumn("RecId", 26, false, false);
    grid.AddColumn("FileName", 144, true, true);
    grid.AddColumn("FileLeng", 38, false, true);
    grid.AddColumn("FileName2", 319, true, true);
    grid.SetRowSelect(true);
    grid.SetDataSource(&source);
    grid.resize(500, 400);
    grid.show();
    QApplication::processEvents();

    TdxMemData bare(nullptr);   // the table alone, to show where the time goes
    bare.AddStringField("FileName", 40, "", 28);
    bare.AddStringField("FileLeng", 6, "", 9);
    bare.AddStringField("FileName2", 120, "", 168);
    bare.SetSortedField("FileName");
    bare.Open();

    std::printf("%8s %10s %12s %12s %8s %14s\n", "files", "scan ms", "table ms", "table+grid ms", "ratio",
                "growth (x n)");
    double previousListing = 0;
    int previousCount = 0;
    for (const int count : {1000, 10000, 50000}) {
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        bench::MakeMusicFolder(folder, count);
        std::vector<double> scans, tables, listings;
        int found = 0;
        for (int run = 0; run < 3; ++run) {
            scans.push_back(bench::BareScan(folder, found));
            tables.push_back(listing(folder, bare, found));
            listings.push_back(listing(folder, table, found));
            QApplication::processEvents();   // the grid paints once the listing is done
        }
        const double scan = bench::Median(scans);
        const double list = bench::Median(listings);
        char growth[32] = "-";
        if (previousCount)
            std::snprintf(growth, sizeof growth, "%.1f (x %.0f)", list / previousListing,
                          static_cast<double>(count) / previousCount);
        std::printf("%8d %10.1f %12.1f %12.1f %7.2fx %14s\n", found, scan, bench::Median(tables), list, list / scan, growth);
        previousListing = list;
        previousCount = count;
    }
    return 0;
}
