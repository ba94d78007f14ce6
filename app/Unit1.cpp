#include "app/Unit1.h"

#include "app/Pictures.h"
#include "app/SongText.h"
#include "components/KXVolumeController.h"
#include "platform/base/ApplicationEvents.h"
#include "platform/base/CodePage.h"
#include "platform/data/DBGrid.h"
#include "platform/docking/DockingManager.h"
#include "platform/base/FileNames.h"
#include "platform/data/Format.h"
#include "platform/base/ImageList.h"
#include "platform/media/MediaPlayer.h"
#include "platform/data/MemData.h"
#include "platform/base/TextFile.h"
#include "platform/base/Timer.h"

#include <climits>

TfrmMain* frmMain = nullptr;

namespace {
const int SoundOnImage = 41;
const int MutedImage = 42;
const int StoredLeft = 215;
const int StoredTop = 189;
const int TickPeriod = 1000;
// How far past a whole second of the song a tick lands: enough that the
// position read then is past it, small enough that nobody sees the wait.
const int TickMargin = 30;
}  // namespace

TfrmMain::TfrmMain()
{
    setupUi(this);
    move(StoredLeft, StoredTop);   // the generated code keeps only the stored size
    createStoredComponents();
    bindEvents();
}

TfrmMain::~TfrmMain() = default;

// The components outside the visual tree, in their stored order, each with
// its stored settings; then the references between components, and the end
// of loading, where the tables open.
void TfrmMain::createStoredComponents()
{
    dxDockingManager1 = new TdxDockingManager(this);
    ilDockIcons = new TImageList(this);
    FillDockIcons(*ilDockIcons);

    dxMemData = new TdxMemData(this);
    dxMemData->setObjectName("dxMemData");
    dxMemDataFileName = dxMemData->AddStringField("FileName", 40, SystemText("檔案名稱"), 28);
    dxMemDataFileLeng = dxMemData->AddStringField("FileLeng", 6, SystemText(" 時 間"), 9);
    // The path is kept whole, up to the system's limit: a cut path would play
    // nothing, or another song whose whole path it happens to be.
    dxMemDataFileName2 = dxMemData->AddStringField("FileName2", PATH_MAX, SystemText("檔案路徑"), 168);
    dxMemData->SetSortedField("FileName");
    DataSource1 = new TDataSource(this);
    DataSource1->SetDataSet(dxMemData);

    dxMemData2 = new TdxMemData(this);
    dxMemData2->setObjectName("dxMemData2");
    dxMemData2ID = dxMemData2->AddStringField("ID", 12, "ID", 12);
    dxMemData2Desc = dxMemData2->AddStringField("Desc", 120, "Desc", 120);
    dxMemData2->SetSortedField("ID");
    DataSource2 = new TDataSource(this);
    DataSource2->SetDataSet(dxMemData2);

    Timer1 = new TTimer(this);
    Timer1->SetEnabled(false);
    ImageList1 = new TImageList(this);
    FillMediaImages(*ImageList1);

    // Writing these reaches the speakers at once: every start unmutes them.
    kxVolumeController1 = new TkxVolumeController(this);
    kxVolumeController1->SetMute(false);
    kxVolumeController1->SetVolume(9);
    kxVolumeController1->SetBalance(0);

    ApplicationEvents1 = new TApplicationEvents(this);

    // References.
    dxDBGrid1->SetDataSource(DataSource1);
    dxDBGrid1RecId = dxDBGrid1->AddColumn("RecId", 26, false, false);
    dxDBGrid1FileName = dxDBGrid1->AddColumn("FileName", 144, true, true);
    dxDBGrid1FileLeng = dxDBGrid1->AddColumn("FileLeng", 38, false, true);
    dxDBGrid1FileName2 = dxDBGrid1->AddColumn("FileName2", 319, true, true);
    dxDBGrid1->SetRowSelect(true);
    dxDBGrid2->SetDataSource(DataSource2);
    dxDBGrid2RecId = dxDBGrid2->AddColumn("RecId", 64, false, false);
    dxDBGrid2ID = dxDBGrid2->AddColumn("ID", 64, false, false);
    dxDBGrid2Desc = dxDBGrid2->AddColumn("Desc", 500, true, false);
    dxDBGrid2->SetShowHeader(false);
    dxDBGrid2->SetShowGrid(false);
    dxDBGrid2->SetShowHint(false);
    tbMedia->SetImages(ImageList1);
    btnPlay->SetGlyph(TransportStrip(TransportGlyph::Play));
    btnPause->SetGlyph(TransportStrip(TransportGlyph::Pause));
    btnPrior->SetGlyph(TransportStrip(TransportGlyph::Prior));
    btnNext->SetGlyph(TransportStrip(TransportGlyph::Next));
    btnStop->SetGlyph(TransportStrip(TransportGlyph::Stop));

    // End of loading.
    dxDockingManager1->SetImages(ilDockIcons);
    dsHost->Loaded(dxDockingManager1);
    dxMemData->SetActive(true);
    dxMemData2->SetActive(true);
}

void TfrmMain::bindEvents()
{
    OnClose = Bind(this, &TfrmMain::FormClose);
    OnCreate = Bind(this, &TfrmMain::FormCreate);
    dxDBGrid1->OnDblClick = Bind(this, &TfrmMain::dxDBGrid1DblClick);
    tbtnMute->OnClick = Bind(this, &TfrmMain::tbtnMuteClick);
    TrackBar1->OnChange = Bind(this, &TfrmMain::TrackBar1Change);
    btnPlay->OnClick = Bind(this, &TfrmMain::btnPlayClick);
    btnPause->OnClick = Bind(this, &TfrmMain::btnPauseClick);
    btnPrior->OnClick = Bind(this, &TfrmMain::btnPriorClick);
    btnNext->OnClick = Bind(this, &TfrmMain::btnNextClick);
    btnStop->OnClick = Bind(this, &TfrmMain::btnStopClick);
    velTrackBar1->OnChange = Bind(this, &TfrmMain::velTrackBar1Change);
    velTrackBar1->onMouseDown = Bind(this, &TfrmMain::velTrackBar1MouseDown);
    velTrackBar1->onMouseUp = Bind(this, &TfrmMain::velTrackBar1MouseUp);
    ShellTreeView1->OnClick = Bind(this, &TfrmMain::ShellTreeView1Click);
    dxMemData->AfterScroll = Bind(this, &TfrmMain::dxMemDataAfterScroll);
    Timer1->OnTimer = Bind(this, &TfrmMain::Timer1Timer);
    ApplicationEvents1->OnIdle = Bind(this, &TfrmMain::ApplicationEvents1Idle);
    // Sent from the message loop, so its handler's error goes to the report
    // as a click's does.
    connect(kxVolumeController1, &TkxVolumeController::MixerAnswered, this,
            [this] { RaiseEvent([this] { kxVolumeController1MixerAnswered(kxVolumeController1); }); });
}

// ---- Start and close -------------------------------------------------------

void TfrmMain::FormCreate(TObject*)
{
    TrackBar1->SetPosition(kxVolumeController1->Volume());
    FPlayer = new TMediaPlayer(this);
    FPlayer->setParent(frmMain);
    FPlayer->setVisible(false);
}

void TfrmMain::FormClose(TObject*, TCloseAction&)
{
    if (FPlaying)
        btnStopClick(nullptr);
    delete FPlayer;
    FPlayer = nullptr;
}

// ---- Folder listing --------------------------------------------------------

void TfrmMain::ShellTreeView1Click(TObject*)
{
    if (FPlaying)
        btnStopClick(nullptr);
    LoadFolder(ShellTreeView1->Path());
}

void TfrmMain::LoadFolder(const std::string& Path)
{
    if (Path.empty())
        return;
    dxMemData->Close();
    dxMemData->Open();
    // The grid is not painted during a listing: it learns of the new rows in
    // one reset at the end rather than one insert per song, each of which
    // costs it a pass over all its rows.
    struct ControlsOff {
        TdxMemData* table;
        ~ControlsOff() { table->EnableControls(); }
    } controlsOff{dxMemData};
    dxMemData->DisableControls();
    FListBytes = 0;
    int found = FindFirst(Path + "/*.mp3", faAnyFile, FSearchRec);
    while (found == 0) {
        const bool isSong = FSearchRec.Name != "." && FSearchRec.Name != ".." && !(FSearchRec.Attr & faDirectory);
        if (isSong) {
            AddSongFile(Path + "/" + FSearchRec.Name);
            FListBytes += FSearchRec.Size;   // 64 bits: folders of 2 GiB and more are common
        }
        found = FindNext(FSearchRec);
    }
    FindClose(FSearchRec);
    FFileCount = dxMemData->RecordCount();
    dxMemData->First();
    UpdateFileListCaption();
}

void TfrmMain::AddSongFile(const std::string& FileName)
{
    dxMemData->Append();
    dxMemDataFileName->SetAsString(StripExtension(ExtractFileName(FileName)));
    dxMemDataFileName2->SetAsString(FileName);
    dxMemData->Post();
}

void TfrmMain::UpdateFileListCaption()
{
    const long double megabytes = static_cast<long double>(FListBytes) / 1024.0L / 1024.0L;
    dpnlFileList->SetCaption(SystemText("檔案列表 ( ") + Format("%d ", {FFileCount}) + SystemText("個檔案，") +
                             SystemText("大小：") + Trim(Format("%10.1n", {megabytes})) + " MB )");
}

void TfrmMain::dxMemDataAfterScroll(TdxMemData*)
{
    if (FFileCount == 0)
        return;
    FScrollPath = dxMemData->FieldByName("FileName2")->AsString();
    FPlayer->SetFileName(FScrollPath);
}

// ---- Lyrics ----------------------------------------------------------------

namespace {

// One record per leading tag: the first needs only a "[" somewhere in the
// line, each further one a rest that starts with "[" and holds a "]". The
// rest is walked by index and each text is taken once, so a line costs time
// in step with its length, however many tags it holds.
void AddLyricRecords(TdxMemData& lyrics, TField& id, TField& desc, std::string_view line)
{
    if (line.find('[') == std::string_view::npos)
        return;
    // Every further rest starts with "[" and ends its tags where the one
    // before it does: they all share one text, taken from the first of them.
    // The values are written straight from the line, with no copies.
    const std::string_view whole = line;
    std::string_view text = whole.substr(TimeTagsEnd(line));
    std::string_view::size_type start = 0;   // where the rest begins
    for (;;) {
        lyrics.Append();
        id.SetAsString(whole.substr(start + 1, 5));
        desc.SetAsString(text);
        lyrics.Post();
        const auto close = line.find(']', start);
        if (close == std::string_view::npos)
            return;
        const bool first = start == 0;
        start = close + 1;
        if (start == line.size() || line[start] != '[' || line.find(']', start) == std::string_view::npos)
            return;
        if (first)
            text = whole.substr(TimeTagsEnd(line, start));
    }
}

}  // namespace

void TfrmMain::LoadLyricFile()
{
    memLyric->Clear();
    dxMemData2->Close();
    dxMemData2->Open();
    const std::string path = StripExtension(dxMemData->FieldByName("FileName2")->AsString()) + ".txt";
    if (!FileExists(path))
        return;
    memLyric->LoadFromFile(path);
    // The file is read a second time for the table, as a string list would
    // read it, but its lines are walked in place rather than copied out.
    const std::string text = ReadTextFile(path);
    dxMemData2->DisableControls();
    size_t at = 0;
    std::string_view line;
    while (NextLine(text, at, line))
        AddLyricRecords(*dxMemData2, *dxMemData2ID, *dxMemData2Desc, line);
    dxMemData2->First();
    dxMemData2->EnableControls();
}

// ---- Play and stop ---------------------------------------------------------

void TfrmMain::btnPlayClick(TObject*)
{
    if (!FileExists(FPlayer->FileName()))
        return;
    try {
        LoadLyricFile();
        FPlayer->Open();
    } catch (...) {
        ResetAfterFailedStart();
        throw;
    }
    FPlayer->Play();
    FPlaying = true;
    velTrackBar1->SetMax(FPlayer->Length());
    pnlPlayFile->SetCaption(StripExtension(ExtractFileName(FPlayer->FileName())));
    pnlPlayTime->SetCaption(FormatPlayTime(FPlayer->Length()));
    FCurrentTitle = pnlPlayFile->Caption();
    StartTimer1AtNextSecond(0);
}

// As the stop command, but stops only a device that is still open: a failed
// open has already closed the old one.
void TfrmMain::ResetAfterFailedStart()
{
    pnlTime->SetCaption("00:00");
    velTrackBar1->SetPosition(0);
    if (DeviceOpen())
        FPlayer->Stop();
    FPlayer->Close();
    FPlaying = false;
    Timer1->SetEnabled(false);
    dxMemData2->Close();
}

void TfrmMain::dxDBGrid1DblClick(TObject*)
{
    btnPlayClick(nullptr);
}

void TfrmMain::btnStopClick(TObject*)
{
    pnlTime->SetCaption("00:00");
    velTrackBar1->SetPosition(0);
    FPlayer->Stop();
    FPlayer->Close();
    FPlaying = false;
    Timer1->SetEnabled(false);
    dxMemData2->Close();
}

bool TfrmMain::DeviceOpen() const
{
    return FPlayer && FPlayer->DeviceOpen();
}

// ---- Seek slider, position timer and the moving lyric line ---------------

namespace {

// Selects the lyric line tagged with the time text and shows it; a time
// without a line leaves both as they were.
void ShowLyricLine(TdxMemData& lyrics, const TField& desc, TPanel& shown, const std::string& key)
{
    if (lyrics.Locate("ID", key))
        shown.SetCaption(desc.AsString());
}

}  // namespace

void TfrmMain::Timer1Timer(TObject*)
{
    if (!FPlaying)
        return;
    int position = FPlayer->Position();
    const int length = FPlayer->Length();
    if (position > length)
        position = 0;
    velTrackBar1->SetPosition(position);
    StartTimer1AtNextSecond(position);
}

// Restarts Timer1 so that its next tick comes just after the song, which
// stands at `position`, reaches its next whole second: a tick a little before
// it would show each second almost a second late, and ticks that drift across
// it would step over one. Every tick aligns the next, so a late tick or a late
// start of the sound puts it right again. A song that is not moving keeps
// the plain period.
void TfrmMain::StartTimer1AtNextSecond(int position)
{
    int period = TickPeriod;
    if (FPlayer->Mode() == mpPlaying)
        period = TickPeriod - position % TickPeriod + TickMargin;
    Timer1->SetEnabled(false);
    Timer1->SetInterval(period);
    Timer1->SetEnabled(true);
}

void TfrmMain::velTrackBar1MouseDown(TObject*, TMouseButton, TShiftState, int, int)
{
    Timer1->SetEnabled(false);
}

void TfrmMain::velTrackBar1MouseUp(TObject*, TMouseButton, TShiftState, int, int)
{
    if (!FPlaying)
        return;
    FPlayer->Pause();
    FPlayer->SetStartPos(velTrackBar1->Position());
    FPlayer->Play();
    // The player reports the new place only once the sound has moved there.
    StartTimer1AtNextSecond(velTrackBar1->Position());
}

void TfrmMain::velTrackBar1Change(TObject*)
{
    pnlTime->SetCaption(FormatPlayTime(velTrackBar1->Position()));
    ShowLyricLine(*dxMemData2, *dxMemData2Desc, *pnlCurrentText, pnlTime->Caption());
}

// ---- Pause, previous and next ----------------------------------------------

void TfrmMain::btnPauseClick(TObject*)
{
    FPlayer->Pause();
    // A resumed song's seconds no longer fall where the ticks do. While the
    // slider is held the timer stays off.
    if (Timer1->Enabled())
        StartTimer1AtNextSecond(FPlayer->Position());
}

void TfrmMain::btnPriorClick(TObject*)
{
    dxMemData->Locate("FileName", FCurrentTitle);
    dxMemData->Prior();
    btnPlayClick(nullptr);
}

void TfrmMain::btnNextClick(TObject*)
{
    dxMemData->Locate("FileName", FCurrentTitle);
    dxMemData->Next();
    btnPlayClick(nullptr);
}

// ---- Idle pass: command state and the end of a song ------------------------

void TfrmMain::ApplicationEvents1Idle(TObject*, bool&)
{
    btnPlay->SetEnabled(FFileCount > 0 && !FPlaying);
    btnStop->SetEnabled(FPlaying);
    btnPause->SetEnabled(FPlaying);
    btnPrior->SetEnabled(FFileCount > 0 && dxMemData->RecNo() != 1);
    btnNext->SetEnabled(dxMemData->RecordCount() != dxMemData->RecNo());

    // One reading of the mode serves the advance and the stop: a song that
    // ended between two readings would be stopped instead of advanced. Only
    // after an advance is the mode read again, from the device it opened.
    TMPModes mode = PlayerMode();
    if (FPlaying && cbxPlay->Checked() && mode == mpStopped && btnNext->Enabled()) {
        btnNextClick(nullptr);
        mode = PlayerMode();
    }
    if (mode == mpStopped)
        btnStopClick(nullptr);
    if (PlayerMode() == mpPaused)
        pnlPlayFile->SetCaption(SystemText("暫停 Paused"));
    else
        pnlPlayFile->SetCaption(FCurrentTitle);
}

TMPModes TfrmMain::PlayerMode() const
{
    return DeviceOpen() ? FPlayer->Mode() : mpNotReady;
}

// ---- Volume and mute -------------------------------------------------------

void TfrmMain::TrackBar1Change(TObject*)
{
    kxVolumeController1->SetVolume(TrackBar1->Position());
    TrackBar1->SetHint(SystemText("音量：") + std::to_string(TrackBar1->Position()));
}

// A sound server that answered only after the start has just got the start's
// volume: the slider shows it as after a start where it answered at once.
void TfrmMain::kxVolumeController1MixerAnswered(TObject*)
{
    TrackBar1->SetPosition(kxVolumeController1->Volume());
}

void TfrmMain::tbtnMuteClick(TObject*)
{
    if (kxVolumeController1->Mute()) {
        kxVolumeController1->SetMute(false);
        tbtnMute->SetImageIndex(SoundOnImage);
    } else {
        kxVolumeController1->SetMute(true);
        tbtnMute->SetImageIndex(MutedImage);
    }
}
