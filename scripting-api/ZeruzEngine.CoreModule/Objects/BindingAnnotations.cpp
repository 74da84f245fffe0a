/*
 * Holds the text check shared by the binding annotations, the one annotation constructor that
 * builds a string, and the registration of the annotation classes.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Objects/BindingAnnotations.h"

#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

namespace ZeruzEngine::Bindings
{
void CheckBindingText(const Ref<System::String>& value, const char* parameterName)
{
    if (value.Get() == nullptr)
        Api::RaiseArgumentNull(parameterName);
    // Null must be ruled out first, because get_Length goes through the reference.
    if (value->get_Length() == 0)
    {
        // For the parameter "header" the message reads "header cannot be empty", and the name is
        // also stored in m_paramName.
        auto* e = rt::New<System::ArgumentException>(Api::Str(std::string(parameterName) + " cannot be empty"));
        e->m_paramName = Api::Str(parameterName);
        rt::RaiseObject(e);
    }
}

void BindingClassAttribute::Ctor(Ref<System::String> qualifiedNativeName)
{
    // Runs before the concatenation, so that no declaration is built from a missing name.
    CheckBindingText(qualifiedNativeName, "qualifiedNativeName");
    m_QualifiedNativeName = qualifiedNativeName;
    // For example, "Game::Turret" gives "class Game::Turret".
    m_Declaration = Api::Str("class " + Api::Text(qualifiedNativeName.Get()));
}
}  // namespace ZeruzEngine::Bindings

ZERUZ_REGISTER(ZeruzEngine::Bindings::BindingMethodAttribute)
ZERUZ_REGISTER(ZeruzEngine::Bindings::BindingFreeFunctionAttribute)
ZERUZ_REGISTER(ZeruzEngine::Bindings::BindingPropertyAttribute)
ZERUZ_REGISTER(ZeruzEngine::Bindings::BindingHeaderAttribute)
ZERUZ_REGISTER(ZeruzEngine::Bindings::BindingNameAttribute)
ZERUZ_REGISTER(ZeruzEngine::Bindings::BindingTypeAttribute)
ZERUZ_REGISTER(ZeruzEngine::Bindings::BindingStaticAccessorAttribute)
ZERUZ_REGISTER(ZeruzEngine::Bindings::BindingClassAttribute)
ZERUZ_REGISTER(ZeruzEngine::Bindings::BindingNativeCodeAttribute)
ZERUZ_REGISTER(ZeruzEngine::Bindings::BindingConditionalAttribute)
ZERUZ_REGISTER(ZeruzEngine::Bindings::BindingAssetExtensionAttribute)
