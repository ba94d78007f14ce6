#pragma once
// The docking kit, one include for the form definition's dock controls.
#include "platform/docking/DockingAutoHide.h"
#include "platform/docking/DockingContainers.h"
#include "platform/docking/DockingControl.h"
#include "platform/docking/DockingManager.h"
#include "platform/docking/DockingPanel.h"
#include "platform/docking/DockingSites.h"
