// Root of the class hierarchy, with the run-time class record: a class name
// and, for classes declared dynamically creatable, a factory function.
#pragma once

#include "AfxDefs.h"

struct CRuntimeClass
{
    LPCSTR m_lpszClassName;
    CObject* (*m_pfnCreateObject)();

    // A new object of the class, or NULL when the class has no factory.
    CObject* CreateObject() const;
};

class CObject
{
public:
    virtual ~CObject();
    virtual CRuntimeClass* GetRuntimeClass() const;
    static CRuntimeClass classCObject;

protected:
    CObject();

private:
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name) \
public: \
    static CRuntimeClass class##class_name; \
    virtual CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name) \
    static CObject* CreateObject();

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    CRuntimeClass class_name::class##class_name = { #class_name, nullptr }; \
    CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::class##class_name; }

#define IMPLEMENT_DYNCREATE(class_name, base_class_name) \
    CObject* class_name::CreateObject() { return new class_name; } \
    CRuntimeClass class_name::class##class_name = { #class_name, &class_name::CreateObject }; \
    CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::class##class_name; }
