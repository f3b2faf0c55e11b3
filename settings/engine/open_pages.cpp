#include "settings/engine/open_pages.h"

TPagesOuvertes PagesOuvertes;
