#pragma once
// The docking kit, one include for the form definition's dock controls.
#include "platform/DockingAutoHide.h"
#include "platform/DockingContainers.h"
#include "platform/DockingControl.h"
#include "platform/DockingManager.h"
#include "platform/DockingPanel.h"
#include "platform/DockingSites.h"
