/*
 * Compares two XML trees node by node and, at the first difference, fails with the path of tag
 * names that leads to it. Text elements are compared only by their text; elements are compared by
 * tag name, then attribute count, then each attribute's name and value at the same index, then
 * child count, and last each pair of children in order, stopping at the first child pair that
 * fails.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

// Whether two trees are the same: tag names, attributes with their names and
// values in order, and text elements, child by child.
inline ::testing::AssertionResult sameTree (const juce::XmlElement& a, const juce::XmlElement& b,
                                            const juce::String& path = "/")
{
    // The path grows by this node's tag, or "(text)" for a text element; with the default "/" a
    // child b of a root a reads "/a/b".
    const auto here = path + (a.isTextElement() ? juce::String ("(text)") : a.getTagName());

    // If either side is text, they match only when both are text with equal text; a text node
    // against an element fails, and the element is shown as its tag in angle brackets.
    if (a.isTextElement() || b.isTextElement())
    {
        if (a.isTextElement() && b.isTextElement() && a.getText() == b.getText())
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << here << ": "
                                             << (a.isTextElement() ? "\"" + a.getText() + "\"" : "<" + a.getTagName() + ">") << " against "
                                             << (b.isTextElement() ? "\"" + b.getText() + "\"" : "<" + b.getTagName() + ">");
    }

    if (a.getTagName() != b.getTagName())
        return ::testing::AssertionFailure() << here << ": tag " << b.getTagName();

    if (a.getNumAttributes() != b.getNumAttributes())
        return ::testing::AssertionFailure() << here << ": " << a.getNumAttributes() << " attributes against " << b.getNumAttributes();

    // Attributes are compared by position, so the same attributes in another order count as a
    // difference.
    for (int i = 0; i < a.getNumAttributes(); ++i)
        if (a.getAttributeName (i) != b.getAttributeName (i) || a.getAttributeValue (i) != b.getAttributeValue (i))
            return ::testing::AssertionFailure() << here << ": attribute " << i << " " << a.getAttributeName (i) << "=\""
                                                 << a.getAttributeValue (i) << "\" against " << b.getAttributeName (i) << "=\""
                                                 << b.getAttributeValue (i) << "\"";

    if (a.getNumChildElements() != b.getNumChildElements())
        return ::testing::AssertionFailure() << here << ": " << a.getNumChildElements() << " children against "
                                             << b.getNumChildElements();

    for (int i = 0; i < a.getNumChildElements(); ++i)
        if (auto same = sameTree (*a.getChildElement (i), *b.getChildElement (i), here + "/"); ! same)
            return same;

    return ::testing::AssertionSuccess();
}
