/*
 * Reads turning speeds out of an object's name and applies them frame by frame through a linked
 * list. Awake parses the name; OnEnable and SetList, in either order, put the spinner into its
 * list, and OnDisable or OnDestroy takes it out. SpinnerList::TurnAll walks the chain and calls
 * Turn, which adds to a rotation the spinner keeps itself.
 */
#include "game/menu/Spinner.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Splits at any of the separators, dropping empty pieces.
std::vector<std::string> SplitAtAny(const std::string& s, const std::vector<std::string>& separators)
{
    std::vector<std::string> pieces;
    std::string current;
    for (size_t i = 0; i < s.size();)
    {
        size_t matched = 0;
        for (const std::string& sep : separators)
        {
            // An empty separator would match everywhere with length 0 and hide those listed after
            // it, so it is skipped.
            if (!sep.empty() && s.compare(i, sep.size(), sep) == 0)
            {
                matched = sep.size();
                break;
            }
        }
        if (matched == 0)
        {
            current += s[i++];
            continue;
        }
        if (!current.empty())
            pieces.push_back(current);
        current.clear();
        i += matched;
    }
    if (!current.empty())
        pieces.push_back(current);
    return pieces;
}

// Every part between underscores, empty ones included, so "x__1" has three.
std::vector<std::string> SplitUnderscores(const std::string& s)
{
    std::vector<std::string> parts(1);
    for (char c : s)
    {
        if (c == '_')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}
}  // namespace

bool Spinner::ParseNumber(const std::string& text, float* value)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    // Thousands commas only in the integer digits; the rest must be plain.
    std::string plain;
    bool inInteger = true, digits = false;
    for (size_t i = begin; i < end; ++i)
    {
        const char c = text[i];
        // "1,250.5" is read as 1250.5. A comma before the first digit or after the point falls
        // through to the check below and fails the text.
        if (c == ',' && inInteger && digits)
            continue;
        if (c == '.' || c == 'e' || c == 'E')
            inInteger = false;
        // This filter also keeps out forms strtof would accept, such as "nan", "inf" and
        // hexadecimal.
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits = true;
        else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E')
            return false;
        plain += c;
    }
    if (!digits)
        return false;
    // strtof sets errno on a range error but never clears it, so an old value would look like a
    // failure.
    errno = 0;
    char* stop = nullptr;
    const float v = std::strtof(plain.c_str(), &stop);
    // Text left over, as in "1-2", fails here. The output is written only on success.
    if (stop != plain.c_str() + plain.size() || errno == ERANGE || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

Z::Vector3 Spinner::ParseSpeeds(const std::string& name)
{
    Z::Vector3 speed(0.0f, 0.0f, 0.0f);
    const size_t marker = name.find(kMarker);
    if (marker == std::string::npos)
        return speed;
    std::string s = name.substr(marker);
    const size_t open = s.find(kOpen);
    // Text after the closing bracket is cut off, so nothing added to the name there is read as an
    // entry. Without a closing bracket the rest of the name counts.
    if (open != std::string::npos)
    {
        const size_t close = s.find(kClose, open + 1);
        if (close != std::string::npos)
            s.resize(close + 1);
    }
    const std::vector<std::string> pieces = SplitAtAny(s, {kOpen, kListSeparator, kClose});
    // Piece 0 is the marker. "Spin(y_90_180;x_-10_10)" gives "Spin", "y_90_180" and "x_-10_10".
    for (size_t i = 1; i < pieces.size(); ++i)
    {
        const std::vector<std::string> parts = SplitUnderscores(pieces[i]);
        if (parts.size() != 3)
            continue;
        const std::string& axis = parts[0];
        const bool x = axis.find('x') != std::string::npos;
        const bool y = axis.find('y') != std::string::npos;
        const bool z = axis.find('z') != std::string::npos;
        float low = 0.0f, high = 0.0f;
        // A malformed entry is skipped before a number is drawn, and the other entries still
        // count.
        if (!(x || y || z) || !ParseNumber(parts[1], &low) || !ParseNumber(parts[2], &high))
            continue;
        const float v = Z::Random::Range(low, high);
        // One entry sets one axis, tested in the order x, y, z. A later entry for the same axis
        // replaces the earlier speed.
        if (x)
            speed.x = v;
        else if (y)
            speed.y = v;
        else
            speed.z = v;
    }
    return speed;
}

void Spinner::Awake()
{
    m_speed = ParseSpeeds(rt::ToUtf8(get_gameObject()->get_name().Get()));
}

void Spinner::Start()
{
    m_hTransform = get_transform();
    m_rotation = m_hTransform->get_localRotation();
}

void Spinner::SetList(Ref<SpinnerList> list)
{
    m_hList = list;
    // m_linked records being enabled, even while there is no list. A spinner enabled first joins
    // here; one given its list first joins in OnEnable.
    if (m_linked)
        list->AddFirst(this);
}

void Spinner::OnEnable()
{
    if (m_linked)
        return;
    m_linked = true;
    if (m_hList != nullptr)
        m_hList->AddFirst(this);
}

void Spinner::OnDisable()
{
    if (!m_linked)
        return;
    m_linked = false;
    if (m_hList != nullptr)
        m_hList->Remove(this);
}

void Spinner::OnDestroy()
{
    // After OnDisable m_linked is already false, so the spinner is not removed, and counted down,
    // twice.
    if (m_linked && m_hList != nullptr)
        m_hList->Remove(this);
}

void Spinner::Turn(float dt)
{
    // Enabled in the middle of a frame, a spinner joins the chain before
    // the engine starts it: it starts from where it stands.
    if (m_hTransform == nullptr)
        Start();
    // Multiplying on the right turns about the spinner's own axes. Since m_rotation is the source,
    // a rotation set elsewhere is overwritten on the next turn.
    m_rotation = m_rotation * Z::Quaternion::Euler(m_speed * dt);
    m_hTransform->set_localRotation(m_rotation);
}

void SpinnerList::AddFirst(Ref<Spinner> spinner)
{
    // The spinner must not be in a list already. Its previous link is not set here; Remove left it
    // null.
    ++m_count;
    if (m_hHead != nullptr)
        m_hHead->m_hPrev = spinner;
    spinner->m_hNext = m_hHead;
    m_hHead = spinner;
}

void SpinnerList::Remove(Ref<Spinner> spinner)
{
    --m_count;
    // The head is tested first because its previous link can be out of date: removing A from A, B
    // leaves B pointing back at A, and removing B must not write to A.
    if (spinner.Get() == m_hHead.Get())
    {
        m_hHead = spinner->m_hNext;
    }
    else
    {
        if (spinner->m_hPrev != nullptr)
            spinner->m_hPrev->m_hNext = spinner->m_hNext;
        if (spinner->m_hNext != nullptr)
            spinner->m_hNext->m_hPrev = spinner->m_hPrev;
    }
    // Cleared so that the spinner can be added again without old neighbours.
    spinner->m_hNext = nullptr;
    spinner->m_hPrev = nullptr;
}

void SpinnerList::TurnAll(float dt)
{
    // The next link is read after Turn returns, so a spinner has to stay linked during its own
    // turn.
    for (Ref<Spinner> s = m_hHead; s != nullptr; s = s->m_hNext)
        s->Turn(dt);
}
}  // namespace Game

void Game::Spinner::rt_Describe(rt::ClassBuilder<Spinner>& b)
{
    // The fields are marked as not serialized: speeds come from the name, the rotation from the
    // Transform, and the links are rebuilt by enabling.
    b.Field("m_hList", &Spinner::m_hList, rt::kFieldNotSerialized)
        .Field("m_hTransform", &Spinner::m_hTransform, rt::kFieldNotSerialized)
        .Field("m_speed", &Spinner::m_speed, rt::kFieldNotSerialized)
        .Field("m_rotation", &Spinner::m_rotation, rt::kFieldNotSerialized)
        .Field("m_hNext", &Spinner::m_hNext, rt::kFieldNotSerialized)
        .Field("m_hPrev", &Spinner::m_hPrev, rt::kFieldNotSerialized)
        .Field("m_linked", &Spinner::m_linked, rt::kFieldNotSerialized)
        .Method<&Spinner::Awake>("Awake")
        .Method<&Spinner::Start>("Start")
        .Method<&Spinner::OnEnable>("OnEnable")
        .Method<&Spinner::OnDisable>("OnDisable")
        .Method<&Spinner::OnDestroy>("OnDestroy")
        .Method<&Spinner::SetList>("SetList")
        .Method<&Spinner::Turn>("Turn");
}

void Game::SpinnerList::rt_Describe(rt::ClassBuilder<SpinnerList>& b)
{
    b.Field("m_hHead", &SpinnerList::m_hHead)
        .Field("m_count", &SpinnerList::m_count)
        .Method<&SpinnerList::AddFirst>("AddFirst")
        .Method<&SpinnerList::Remove>("Remove")
        .Method<&SpinnerList::GetHead>("GetHead");
}

ZERUZ_REGISTER(Game::Spinner)
ZERUZ_REGISTER(Game::SpinnerList)
