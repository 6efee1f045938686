/*
 * Ties the CV documents pattern to a factory that makes a new screen from the container in its
 * arguments.
 */
#include "cv/cv_routes.h"

#include "cv/cv_documents_screen.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"

namespace tsy::cv {

void registerCvRoutes()
{
    kit::registerScreen(kit::locations::patterns::cvDocuments,
                        [](const kit::ScreenArgs &a) -> QWidget * { return new CvDocumentsScreen(*a.container); });
}

} // namespace tsy::cv
