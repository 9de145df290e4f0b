// A menu handle, such as a window's system menu.
#pragma once

#include "CObject.h"

class CMenu : public CObject
{
public:
    CMenu();
    ~CMenu() override;   // does not destroy the menu

    HMENU m_hMenu;

    HMENU GetSafeHmenu() const;
    operator HMENU() const;
    // An object for the handle, valid for the rest of the thread; NULL for NULL.
    static CMenu* FromHandle(HMENU hMenu);

    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = NULL);
    UINT GetMenuItemCount() const;
};
