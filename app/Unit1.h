#pragma once
// The player's one window: its components, the handlers bound to their
// events, and the player state they share.
#include "platform/data/FileSearch.h"
#include "platform/base/Forms.h"
#include "platform/media/MediaPlayer.h"
#include "ui_Unit1.h"

#include <cstdint>
#include <string>

class TApplicationEvents;
class TDataSource;
class TdxDockingManager;
class TdxMemData;
class TField;
class TImageList;
class TkxVolumeController;
class TTimer;
class TdxDBGridColumn;

class TfrmMain : public TForm, public Ui::TfrmMain {
    Q_OBJECT
public:
    TfrmMain();
    ~TfrmMain() override;

    // Components not in the visual tree, in their stored order.
    TdxDockingManager* dxDockingManager1 = nullptr;
    TImageList* ilDockIcons = nullptr;
    TdxMemData* dxMemData = nullptr;
    TField* dxMemDataFileName = nullptr;
    TField* dxMemDataFileLeng = nullptr;
    TField* dxMemDataFileName2 = nullptr;
    TDataSource* DataSource1 = nullptr;
    TdxMemData* dxMemData2 = nullptr;
    TField* dxMemData2ID = nullptr;
    TField* dxMemData2Desc = nullptr;
    TDataSource* DataSource2 = nullptr;
    TTimer* Timer1 = nullptr;
    TImageList* ImageList1 = nullptr;
    TkxVolumeController* kxVolumeController1 = nullptr;
    TApplicationEvents* ApplicationEvents1 = nullptr;
    TdxDBGridColumn* dxDBGrid1RecId = nullptr;
    TdxDBGridColumn* dxDBGrid1FileName = nullptr;
    TdxDBGridColumn* dxDBGrid1FileLeng = nullptr;
    TdxDBGridColumn* dxDBGrid1FileName2 = nullptr;
    TdxDBGridColumn* dxDBGrid2RecId = nullptr;
    TdxDBGridColumn* dxDBGrid2ID = nullptr;
    TdxDBGridColumn* dxDBGrid2Desc = nullptr;

    // Event handlers, bound in the stored order of their components.
    void FormCreate(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void ShellTreeView1Click(TObject* Sender);
    void btnStopClick(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void btnPlayClick(TObject* Sender);
    void dxMemDataAfterScroll(TdxMemData* DataSet);
    void velTrackBar1Change(TObject* Sender);
    void dxDBGrid1DblClick(TObject* Sender);
    void btnNextClick(TObject* Sender);
    void btnPriorClick(TObject* Sender);
    void btnPauseClick(TObject* Sender);
    void tbtnMuteClick(TObject* Sender);
    void TrackBar1Change(TObject* Sender);
    void kxVolumeController1MixerAnswered(TObject* Sender);
    void ApplicationEvents1Idle(TObject* Sender, bool& Done);
    void velTrackBar1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void velTrackBar1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // The media player exists from the end of FormCreate until FormClose.
    TMediaPlayer* Player() const { return FPlayer; }

protected:
    // The open song's mode as the idle pass reads it; mpNotReady, without a
    // query, while no device is open. Virtual so that a test can let a song
    // end right after a reading.
    virtual TMPModes PlayerMode() const;

private:
    void createStoredComponents();
    void bindEvents();

    void LoadFolder(const std::string& Path);
    void AddSongFile(const std::string& FileName);
    void UpdateFileListCaption();
    void LoadLyricFile();
    void ResetAfterFailedStart();
    void StartTimer1AtNextSecond(int position);
    bool DeviceOpen() const;

    std::int64_t FListBytes = 0;      // bytes of the songs of the last listing
    std::int32_t FFileCount = 0;      // songs found by the last listing
    bool FPlaying = false;            // a song is open: started and not stopped
    std::string FScrollPath;          // the path last handed to the player
    std::string FCurrentTitle;        // the name of the song last started
    TSearchRec FSearchRec;
    TMediaPlayer* FPlayer = nullptr;
};

extern TfrmMain* frmMain;
