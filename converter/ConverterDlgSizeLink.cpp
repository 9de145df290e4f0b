#include "ConverterDlg.h"

void CConverterDlg::OnProportional()
{
}

void CConverterDlg::OnChangeWidth()
{
}

void CConverterDlg::OnChangeHeight()
{
}
