#include "viewer/core/delais_viewer.h"

TDelaisViewer DelaisViewer;
