#pragma once

#include "app/PopupMenus.h"

#include <memory>
#include <vector>

namespace testing_support
{
    /** Stand-in for the pop-up menus: every menu stays open until the test answers it (`choose`,
        `dismiss`), as a user does some time after the click; a menu that its window closed
        (`closeMenusOpenedIn`) never answers. Installs itself for the life of the object. */
    class FakePopupMenus : public PopupMenus
    {
    public:
        FakePopupMenus() { PopupMenus::setForTesting(this); }
        ~FakePopupMenus() override { PopupMenus::setForTesting(nullptr); }

        void show(const juce::PopupMenu& menu, juce::Component& openedFrom, juce::Component*,
                  std::function<void(int)> onChosen) override
        {
            auto open = std::make_shared<Open>();
            for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
                if (const auto& item = it.getItem(); item.itemID != 0)
                    open->items.push_back({item.itemID, item.text});
            open->openedFrom = &openedFrom;
            open->onChosen = std::move(onChosen);
            menus.push_back(open);
        }

        void closeMenusOpenedIn(juce::Component& window) override
        {
            for (auto& open : menus)
            {
                auto* from = open->openedFrom.getComponent();
                if (from == nullptr || from == &window || window.isParentOf(from))
                    open->isOpen = false;
            }
        }

        /** The number of menus shown so far. */
        size_t shown() const { return menus.size(); }

        /** True while the menu shown `index`-th (0: the first; default: the last) is open. */
        bool isOpen(int index = -1) const
        {
            const auto* open = at(index);
            return open != nullptr && open->isOpen;
        }

        /** The texts of the items of that menu (those of its submenus included), in order. */
        juce::StringArray itemsOf(int index = -1) const
        {
            juce::StringArray texts;
            if (const auto* open = at(index))
                for (const auto& item : open->items)
                    texts.add(item.text);
            return texts;
        }

        /** Chooses the item `text` of that menu (the last one by default); false when the menu is
            closed or holds no such item. */
        bool choose(const juce::String& text, int index = -1)
        {
            auto* open = at(index);
            if (open == nullptr || !open->isOpen)
                return false;
            for (const auto& item : open->items)
                if (item.text == text)
                    return answer(*open, item.id);
            return false;
        }

        /** Dismisses that menu without a choice; false when it was closed. */
        bool dismiss(int index = -1)
        {
            auto* open = at(index);
            return open != nullptr && open->isOpen && answer(*open, 0);
        }

    private:
        struct Item
        {
            int id;
            juce::String text;
        };
        struct Open
        {
            std::vector<Item> items;
            juce::Component::SafePointer<juce::Component> openedFrom;
            std::function<void(int)> onChosen;
            bool isOpen = true;
        };

        Open* at(int index) const
        {
            if (menus.empty())
                return nullptr;
            const auto i = index < 0 ? menus.size() - 1 : (size_t) index;
            return i < menus.size() ? menus[i].get() : nullptr;
        }

        static bool answer(Open& open, int id)
        {
            open.isOpen = false;
            if (open.onChosen)
                open.onChosen(id);
            return true;
        }

        std::vector<std::shared_ptr<Open>> menus;
    };
}
