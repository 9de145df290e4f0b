#include "FinishPage.h"

// Placeholder until the installation run lands: Finish just closes the wizard.
BOOL CFinishPage::OnWizardFinish()
{
    return CPropertyPage::OnWizardFinish();
}
