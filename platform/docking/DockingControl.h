#pragma once
// The common ground of dock sites, containers and panels: the stored docking
// properties, the members docked in a control (its dock-control children in
// stored order), and floating out of and back into the place a control came
// from.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>

class TdxDockingManager;

// Ordinals as stored in the form definition.
enum TdxDockingTypeEx { dtNone = 0, dtClient = 1, dtLeft = 2, dtTop = 3, dtRight = 4, dtBottom = 5 };
enum TdxAutoHidePosition { ahpLeft = 0, ahpTop = 1, ahpRight = 2, ahpBottom = 3 };

class TdxCustomDockControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int DockType READ DockType WRITE setDockType)
    Q_PROPERTY(int OriginalWidth READ OriginalWidth WRITE setOriginalWidth)
    Q_PROPERTY(int OriginalHeight READ OriginalHeight WRITE setOriginalHeight)
    Q_PROPERTY(bool AllowFloating READ AllowFloating WRITE setAllowFloating)
    Q_PROPERTY(bool Dockable READ Dockable WRITE setDockable)
    Q_PROPERTY(bool AutoHide READ AutoHide WRITE setAutoHide)
    Q_PROPERTY(int AutoHidePosition READ AutoHidePosition WRITE setAutoHidePosition)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE setImageIndex)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
public:
    explicit TdxCustomDockControl(QWidget* parent = nullptr);

    int DockType() const { return dockType_; }
    void setDockType(int type);
    int OriginalWidth() const { return originalWidth_; }
    void setOriginalWidth(int width);
    int OriginalHeight() const { return originalHeight_; }
    void setOriginalHeight(int height);
    bool AllowFloating() const { return allowFloating_; }
    void setAllowFloating(bool allow) { allowFloating_ = allow; }
    // Kept for the form definition; this kit offers no docking by dragging.
    bool Dockable() const { return dockable_; }
    void setDockable(bool dockable) { dockable_ = dockable; }
    bool AutoHide() const { return autoHide_; }
    // Before loading this is the stored state; afterwards it pins or unpins.
    void setAutoHide(bool autoHide);
    int AutoHidePosition() const { return autoHidePosition_; }
    void setAutoHidePosition(int position) { autoHidePosition_ = position; }
    int ImageIndex() const { return imageIndex_; }
    void setImageIndex(int index);
    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);
    // The caption as bytes in the system code page, as the program keeps text.
    void SetCaption(const std::string& bytes);

    TdxDockingManager* Manager() const { return manager_; }
    // The manager's look and options; TdxDockSite::Loaded hands it to the tree.
    void SetManager(TdxDockingManager* manager);

    // The dock controls docked here, in stored order, floating ones excluded.
    QList<TdxCustomDockControl*> DockedMembers() const;
    TdxCustomDockControl* ParentDockControl() const;
    // The root site this control is docked under, or null while floating.
    TdxCustomDockControl* RootSite() const;

    bool IsFloating() const { return floating_; }
    bool IsAutoHidden() const;
    // Whether the control takes room in its site: closed panels and emptied
    // containers do not.
    virtual bool HasVisibleContent() const { return true; }
    // The height the control keeps when a neighbour is maximised.
    virtual int CollapsedHeight() const { return 0; }

    // Floats into a tool window with its top-left corner at globalPos.
    // Refused for controls that do not allow floating or are auto-hidden.
    void MakeFloating(QPoint globalPos);
    // Docks a floating control back where it was.
    void DockBack();

    // Lays out the members (or, for a panel, its contents).
    virtual void ArrangeMembers() {}
    // Lays out this control and every site above it, after a member came,
    // went, closed or changed its size.
    void ArrangeUpwards();
    // Lays out this control and every dock control inside it, after its
    // place changed (floated, docked back).
    void ArrangeTree();
    // A member's caption, picture or place changed.
    virtual void MemberChanged(TdxCustomDockControl* member);
    // Brings a member to the front where members take turns (tabs).
    virtual void ActivateMember(TdxCustomDockControl* member);

protected:
    friend class TdxDockSite;
    void resizeEvent(QResizeEvent* event) override;
    virtual void ApplyLook() {}
    // The root site's part in auto-hiding, which only TdxDockSite plays: it
    // pins a control to its strip, brings it back, and puts away the one
    // slid out.
    virtual bool IsRootSite() const { return false; }
    virtual void AutoHideControl(TdxCustomDockControl*) {}
    virtual void RestoreAutoHidden(TdxCustomDockControl*) {}
    virtual void HideAutoHiddenNow() {}
    // Where a control goes back to: its site and the member that followed it.
    void RememberHome();
    void ReturnHome();
    QPointer<QWidget> homeSite_;
    QPointer<QWidget> homeNext_;
    bool autoHide_ = false;
    bool loaded_ = false;

private:
    int dockType_ = dtNone;
    int originalWidth_ = 0;
    int originalHeight_ = 0;
    bool allowFloating_ = true;
    bool dockable_ = true;
    int autoHidePosition_ = ahpLeft;
    int imageIndex_ = -1;
    QString caption_;
    QPointer<TdxDockingManager> manager_;
    bool floating_ = false;
};

// The dock control that holds w, w itself included.
TdxCustomDockControl* DockControlOf(QWidget* w);
