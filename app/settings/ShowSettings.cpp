#include "app/settings/ShowSettings.h"

#include "app/output/OutputManager.h"
#include "app/widgets/PreferenceControls.h"

#include <QLabel>
#include <QCheckBox>
#include <QVBoxLayout>

namespace lumetra {

ShowSettings::ShowSettings(QtPreferences& preferences, OutputManager& output, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    //: Settings > Show: toggle
    separatePlayhead_ = preferenceToggle(tr("Separate playhead"), preferences, preference::separatePlayhead);
    layout->addWidget(separatePlayhead_);
    //: Settings > Show: explanation of the separate playhead
    layout->addWidget(captionLabel(tr("On: moving the selection does not change the output; GO shows the selected "
                                      "title. Off: every move goes live immediately.")));
    layout->addSpacing(8);
    //: Settings > Show: toggle
    keepAwake_ = preferenceToggle(tr("Keep displays awake during Show"), preferences, preference::keepAwake,
                                  [&output](bool) { output.refresh(); });
    layout->addWidget(keepAwake_);
    //: Settings > Show: explanation of keeping the displays awake
    layout->addWidget(captionLabel(tr("No display sleep and no screen saver while a project is in Show.")));
    layout->addSpacing(8);
    //: Settings > Show: toggle
    hidePointer_ = preferenceToggle(tr("Hide the pointer on the output"), preferences, preference::hidePointer);
    layout->addWidget(hidePointer_);
    layout->addStretch();
}

} // namespace lumetra
