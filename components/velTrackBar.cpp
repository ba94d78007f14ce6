/*
 * Constructs the seek slider; all its behaviour comes from the platform slider.
 */
#include "components/velTrackBar.h"

TvelTrackBar::TvelTrackBar(QWidget* parent) : TTrackBar(parent) {}
