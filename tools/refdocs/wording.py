"""What a member does on Windows, in the words of a program's author.

The notes files say in a short fixed vocabulary what each record's functions do
("returns nil; assignment does nothing", "acts: the host's slot, never written: false"). Most of
those notes turn into a plain sentence by rule (see explain_property and explain_method). The few
whose words alone cannot give one are in NOTES below, keyed by the note as the file writes it
(without its "acts: " mark). A note that neither a rule nor NOTES knows stops the generator, so
that a new behaviour is worded on purpose rather than shown in the file's shorthand.

Every sentence traces to tests: each rule names its tests in RULE_PROOFS, each entry of NOTES,
CLASS_NOTES and CLASS_DETAILS its own, and unproved() says which of them do not exist.
"""

import os
import re

# Notes that need words of their own. "read"/"assign"/"call" replace what the rules would say;
# "uses" is added to the plain reading of a slot; "real" marks what acts on Windows itself and
# gives the one-line summary the index shows for it. "proof" names the tests (Suite.Test) that
# show the words true of the DLL: the rules' words come from notes that the interface tests call
# the DLLs to check, these do not, so each names its own tests and the generator refuses an
# entry whose tests do not exist. Names of properties are marked `like this`. "(see TITLE)" names
# a section of the member's class in CLASS_DETAILS below, and becomes a link to it on every page;
# a "see" that names no section of the class stops the generator.
NOTES = {
    # The alert.
    'shows a modal MessageBoxA built from the alert and stores the button pressed in ResultButton': {
        'call': 'shows a Windows message box built from the alert and waits until the user closes it; '
                'then `ResultButton` holds the code of the button pressed (see What Run reports)',
        'real': 'shows a Windows message box and waits',
        'proof': ('AlertCalls.ResultButtonTakesWhatMessageBoxAReturnsAndTheBlockIsFreedOnce',
                  'RealMessageBox.EachButtonSetShowsItsButtonsAndReportsTheOnePressed'),
    },
    'releases each non-nil String slot through REALUnlockString and sets it to nil': {
        'call': 'sets every String property of the alert to nil and leaves the others as they are; '
                'the alert can be filled in and run again, and calling Close twice does no harm',
        'proof': ('AlertReferences.CloseGivesBackEveryStringInSlotOrderAndChangesNothingElse',
                  'AlertReferences.CloseTwiceThenDestructionGivesEachStringBackExactlyOnce',
                  'AlertReferences.RunAfterCloseShowsCrLfAloneWithTheOtherSettingsKept'),
    },
    'read by "Run": the icon': {
        'uses': 'Run chooses the icon by it: 0 stop, 1 exclamation mark, 2 information, any other value none',
        'proof': ('AlertCalls.StyleWordFollowsTypeButtonsDefaultButtonAndHelp', 'RealMessageBox.TypeChoosesTheIcon')},
    'read by "Run": the text\'s first part; released by "Close"': {
        'uses': 'Run shows it as the first line of the message; Close sets it to nil',
        'proof': ('AlertCalls.TextBlockIsErrorCrLfExplanationAndThreeZeroBytes',
                  'RealMessageBox.ShowsErrorAndExplanationOnLinesOfTheirOwnAndTheTitle')},
    'read by "Run": the text\'s second part; released by "Close"': {
        'uses': 'Run shows it on the line below `Error`; Close sets it to nil',
        'proof': ('AlertCalls.TextBlockIsErrorCrLfExplanationAndThreeZeroBytes',
                  'RealMessageBox.ShowsErrorAndExplanationOnLinesOfTheirOwnAndTheTitle')},
    'read by "Run": adds the Help button': {
        'uses': 'when true, Run adds a Help button after the others',
        'proof': ('AlertCalls.StyleWordFollowsTypeButtonsDefaultButtonAndHelp',
                  'RealMessageBox.DefaultButtonAndHelpButton')},
    'read by "Run": the default button': {
        'uses': 'Run makes button 2, 3 or 4 the default one; any other value makes the first button the default',
        'proof': ('AlertCalls.StyleWordFollowsTypeButtonsDefaultButtonAndHelp',
                  'RealMessageBox.DefaultButtonAndHelpButton')},
    'read by "Run": the button set': {
        'uses': 'Run chooses the buttons by it (1 to 5; any other value gives OK alone; see How Run uses the '
                'properties)',
        'proof': ('AlertCalls.StyleWordFollowsTypeButtonsDefaultButtonAndHelp',
                  'RealMessageBox.EachButtonSetShowsItsButtonsAndReportsTheOnePressed')},
    'read by "Run": the caption, none when nil; released by "Close"': {
        'uses': 'Run shows it in the title bar: its characters go to Windows as they are, as the message\'s do, '
                'and a character 0 in it ends the title; nil gives no title of the alert\'s own, so Windows shows '
                'its default title, while an empty string "" gives an empty title bar; Close sets it to nil',
        'proof': ('AlertCalls.CaptionIsTheTitlesOwnBufferOrNoneForNil',
                  'AlertCalls.TitleBytesGoToWindowsUnconverted',
                  'RealMessageBox.AZeroByteInTheTitleEndsIt',
                  'RealMessageBox.NilTitleGivesTheDefaultCaptionAndAnEmptyTitleAnEmptyOne')},
    'written by "Run": the button pressed': {
        'uses': 'Run sets it to 0 when it starts and to the code of the button pressed (1 to 7) when the box '
                'closes; it stays 0 when Windows could not show the box or Run could not get the memory for the text',
        'proof': ('AlertCalls.ResultButtonTakesWhatMessageBoxAReturnsAndTheBlockIsFreedOnce',
                  'AlertCalls.ResultsReadZeroAndMinusOneWhileTheBoxIsUpReplacingTheProgramsValues',
                  'AlertFailures.FailedAllocationShowsNothingAndLeavesTheRestOfTheAlertAlone')},
    'written by "Run": -1 from its start until the message box returns, then 0, also when Windows could not '
    'show it; stays -1 when the text\'s memory could not be had': {
        'uses': 'Run sets it to -1 when it starts; it stays -1 the whole time the box is shown and becomes 0 when '
                'the box closes, and 0 too when Windows could not show the box; it stays -1 only when Run could '
                'not get the memory for the text and showed nothing (see What Run reports)',
        'proof': ('AlertCalls.ResultsReadZeroAndMinusOneWhileTheBoxIsUpReplacingTheProgramsValues',
                  'AlertCalls.ResultButtonTakesWhatMessageBoxAReturnsAndTheBlockIsFreedOnce',
                  'AlertFailures.FailedAllocationShowsNothingAndLeavesTheRestOfTheAlertAlone')},
    # The nine properties that Run never reads (see "What Run ignores").
    'stored only': {
        'uses': 'Run never reads it, so it changes nothing in the box (see What Run ignores)',
        'proof': ('AlertCalls.PropertiesThatWindowsCannotShowChangeNothingInTheBox',)},
    'stored only; released by "Close"': {
        'uses': 'Run never reads it, so it changes nothing in the box (see What Run ignores); Close sets it to nil',
        'proof': ('AlertCalls.PropertiesThatWindowsCannotShowChangeNothingInTheBox',
                  'AlertReferences.CloseGivesBackEveryStringInSlotOrderAndChangesNothingElse')},
    # The menu class's records that have only an assignment function.
    'no function; the assignment sets the word at offset 4 to -1': {
        'assign': 'assigning to it changes nothing a program can see',
        'proof': ('MenuState.EachIconHandleAssignmentSetsTheWordAtOffset4ToMinusOne',),
    },
    # The hot key's error property: read-only, and changed only by two methods.
    "the host's slot; 0 until AddKey or RemoveKey": {
        'read': '0 for a new hot key; -1 once AddKey or RemoveKey has been called',
        'proof': ('HotKey.LastErrorIsZeroUntilAKeyIsAddedOrRemovedThenMinusOne',),
    },
    # The timer's period in seconds, which assigning Period changes too (that entry's "sets").
    'the double at 8, stored bit for bit; assignment sets Lasterror to 0': {
        'sets': [('Lasterror', '0')],
        'proof': ('Timer.EachSetterStoresItsValueAndReportsZero',
                  'TimerPeriod.SettingPeriodStoresTheQuotientByAThousand',
                  'TimerPeriod.PeriodSecondsSetterStoresASignallingNaNUnchanged')},
    # The timer's period in milliseconds, kept as seconds.
    'PeriodSeconds times 1000.0, truncated, NaN or out of range -2147483648; '
    'assignment stores n / 1000.0 and sets Lasterror to 0': {
        'read': '`PeriodSeconds` times 1000, rounded toward zero (1000 for a new timer); -2147483648 when that '
                'product is not a number or, rounded toward zero, lies outside -2147483648 to 2147483647: a NaN, '
                'an infinity, or a `PeriodSeconds` of about 2147483.648 (nearly 25 days) or more, or about '
                '-2147483.649 or less; reading it leaves `Lasterror` as it is',
        'assign': 'sets `PeriodSeconds` to the value divided by 1000 and `Lasterror` to 0; every value is '
                  'accepted; reading back need not give the value assigned: after 1001, `Period` reads 1000 (with '
                  'the usual rounding to nearest), since 1.001 has no exact double and the one stored times 1000 is '
                  'just below 1001',
        'sets': [('Lasterror', '0'), ('PeriodSeconds', 'the value divided by 1000')],
        'proof': ('TimerPeriod.PeriodIsTheTruncatedProductOfPeriodSecondsWithAThousand',
                  'TimerPeriod.SettingPeriodStoresTheQuotientByAThousand',
                  'Timer.StartsAtOneSecondWithLasterrorMinusOne', 'Timer.GettersLeaveLasterrorAlone',
                  'TimerPeriodExpectations.AgreeWithTheResultsWorkedOutByHand'),
    },
}


def _window_operation(note, read, assign, real, proof):
    NOTES[note] = {'read': read, 'assign': assign, 'real': real, 'proof': proof}


# The window extension: the six operations on real windows. Each asks the host for the window's
# handle at every call; a window without one (the host answers -1: the host alone decides which
# windows have one) reads false or 0, and an assignment to it calls no Windows function. What
# Windows makes of a change is not reported.
_NO_HANDLE = 'false for a window without a handle (the host decides which windows have one)'
_UNREPORTED = 'a change that Windows refuses goes unreported; for a window without a handle, assigning does nothing'
_FRAME_BIT = ('WindowMethods.FrameStyleBitReadsTrueExactlyWhenTheBitIsSet',
              'WindowMethods.AssigningAFrameStyleBitChangesOnlyThatBit',
              'WindowMethods.FrameStyleSetterWritesTheWordBackEvenWhenUnchanged',
              'WindowMethods.WindowWithoutHandleReadsFalseAndCallsNoWindowsFunction')
# WS_BORDER is half of the title-bar style WS_CAPTION (WS_BORDER plus WS_DLGFRAME): its row says
# what that means for a window with a title bar.
_TITLE_BAR = {
    'read': ', half of the title-bar style (WS_CAPTION is WS_BORDER plus WS_DLGFRAME), so a window with a title '
            'bar reads true',
    'assign': '; for a window with a title bar, false changes its caption style, not only a border: WS_DLGFRAME '
              'alone is left, and once Windows measures the frame again the window has no title bar',
    'real': ', half of its title-bar style',
    'proof': ('WindowMethods.BorderBitIsHalfOfTheTitleBarStyle',),
}
for _bit, _what, _more in (('WS_MAXIMIZEBOX style bit (0x10000)', 'maximize box', {}),
                           ('WS_MINIMIZEBOX style bit (0x20000)', 'minimize box', {}),
                           ('WS_BORDER style bit (0x800000)', 'thin border', _TITLE_BAR)):
    _window_operation(f"reads the window's {_bit}; assignment sets or clears only that bit",
                      f'true when the window\'s style has its {_what.replace(" ", "-")} bit '
                      f'({_bit.split(" style")[0]}, {_bit.split("(")[1][:-1]}){_more.get("read", "")}; {_NO_HANDLE}',
                      f'assigning true sets that bit of the window\'s style, false clears it, and no other bit '
                      f'changes{_more.get("assign", "")}; the plugin only writes the style back and asks Windows for '
                      f'no redraw, so the frame on screen need not change at once (see How the window methods work); '
                      f'{_UNREPORTED}',
                      f'reads and changes a window\'s {_what.replace(" ", "-")} style bit{_more.get("real", "")}',
                      _FRAME_BIT + _more.get('proof', ()))
_window_operation('whether the window is minimized; assigning true minimizes it, false restores it',
                  f'true when Windows reports the window minimized; {_NO_HANDLE}',
                  'assigning true asks Windows to minimize the window; false always asks it to restore the window, '
                  f'whatever its state, so a maximized window returns to its normal size too; {_UNREPORTED}',
                  'tells whether a window is minimized; minimizes or restores it',
                  ('WindowMethods.IsIconicReadsAndChangesTheMinimizedState',
                   'WindowMethods.AssigningTheStateSendsItsShowCommand',
                   'WindowMethods.AssigningFalseAlwaysRestoresEvenAMaximizedWindow',
                   'WindowMethods.WindowWithoutHandleReadsFalseAndCallsNoWindowsFunction'))
_window_operation('whether the window is maximized; assigning true maximizes it, false restores it',
                  f'true when Windows reports the window maximized; {_NO_HANDLE}',
                  'assigning true asks Windows to maximize the window; false always asks it to restore the window, '
                  f'whatever its state, a minimized window included; {_UNREPORTED}',
                  'tells whether a window is maximized; maximizes or restores it',
                  ('WindowMethods.IsZoomedReadsAndChangesTheMaximizedState',
                   'WindowMethods.AssigningTheStateSendsItsShowCommand',
                   'WindowMethods.AssigningFalseAlwaysRestoresEvenAMaximizedWindow',
                   'WindowMethods.WindowWithoutHandleReadsFalseAndCallsNoWindowsFunction'))
_window_operation("the window's menu handle, 0 for none; assigning gives the window that menu, 0 removes it",
                  'the Windows handle of the window\'s menu; 0 when it has none, and for a window without a handle '
                  '(the host decides which windows have one)',
                  'assigning hands the value to Windows unchanged as the window\'s menu handle: a menu\'s handle '
                  f'gives the window that menu, 0 removes its menu; {_UNREPORTED}',
                  'reads and changes a window\'s menu (a Windows menu handle)',
                  ('WindowMethods.WinMenuHandleReadsAndReplacesTheMenu',
                   'WindowMethods.WindowWithoutHandleReadsFalseAndCallsNoWindowsFunction'))

# What the constructor and destructor notes of a class mean for a program: (a sentence, the tests
# that prove it), or ('', ()) when nothing about them matters to a program (the page for plugin
# authors still shows the note).
CLASS_NOTES = {
    '': ('', ()),
    'both do nothing': ('', ()),
    'destructor does nothing': ('', ()),
    'constructor: Lasterror -1; destructor does nothing': (
        'A new instance starts with `Lasterror` -1.',
        ('Listeners.ConstructorSetsLasterrorToMinusOneAndNothingElse',
         'CarbonEvents.IdleTimerReportsMinusOneAtConstructionAndAtCreate')),
    'constructor: Lasterror -1, PeriodSeconds 1.0, Mode 0; destructor does nothing': (
        'A new timer starts with `Lasterror` -1, `PeriodSeconds` 1.0 and `Mode` 0.',
        ('Timer.StartsAtOneSecondWithLasterrorMinusOne',)),
    'constructor stores 0x52424346 at offset 12; destructor does nothing': ('', ()),
    'destructor: releases UniqueID': (
        'Destroying an instance sets `UniqueID` to nil and hands its memory block back to the host.',
        ('TabletProximity.DestroyingGivesUniqueIDBackExactlyOnce',
         'TabletProximity.DestructorClearsUniqueIDAndNothingElse')),
    'destructor: the function of "RemoveKey"': (
        'Destroying a hot key runs RemoveKey, which on Windows only sets `LastError` to -1: nothing a program '
        'can see.',
        ('HotKey.LastErrorIsZeroUntilAKeyIsAddedOrRemovedThenMinusOne',)),
    'releases the six String slots, as "Close"': (
        'Destroying an alert does what Close does: it lets go of the alert\'s strings.',
        ('AlertReferences.DestructorGivesBackOnlyTheSlotsThatHoldAString',
         'AlertReferences.CloseTwiceThenDestructionGivesEachStringBackExactlyOnce')),
}

# The tests behind the words that the rules below give, by rule. A fixed result or a function that
# does nothing is what the interface tests call each function to check; a slot that the host keeps
# is a record word that they compare, and they check too that no fixed function writes it. A rule
# that this table does not name stops the generator.
_INTERFACE = ('RegisteredInterface.StartUpRegistersExactlyTheExpectedRecordsInOrder',
              'RegisteredInterface.FixedFunctionsGiveTheirResultsAndChangeNothing')
RULE_PROOFS = {
    'fixed result': ('RegisteredInterface.FixedFunctionsGiveTheirResultsAndChangeNothing',),
    'slot kept by the host': _INTERFACE + ('CFInstances.ObjectSlotsKeepWhatWasStoredThroughCloseAndDestructor',
                                           'MenuState.HandleAndTheWordAtOffset4OutliveEveryMethodAndClose',
                                           'AlertCalls.PropertiesThatWindowsCannotShowChangeNothingInTheBox'),
    'read-only slot never written': _INTERFACE,
    'single kept bit for bit': ('Listeners.SinglePropertiesKeepEveryBitPatternAndLeaveLasterror',
                                'Listeners.SingleSettersStoreASignallingNaNUnchanged'),
    'double kept bit for bit': ('Timer.EachSetterStoresItsValueAndReportsZero',
                                'TimerPeriod.PeriodSecondsSetterStoresASignallingNaNUnchanged'),
    'assignment sets an error property': ('Timer.EachSetterStoresItsValueAndReportsZero',
                                          'Timer.GettersLeaveLasterrorAlone'),
    'method sets an error property': ('Listeners.ListeningSetsLasterrorBackToMinusOneAndChangesNothingElse',
                                      'Timer.CreateReportsMinusOneAndKeepsTheSettings',
                                      'CarbonEvents.IdleTimerReportsMinusOneAtConstructionAndAtCreate',
                                      'HotKey.LastErrorIsZeroUntilAKeyIsAddedOrRemovedThenMinusOne'),
    'arguments ignored': ('Listeners.ListeningSetsLasterrorBackToMinusOneAndChangesNothingElse',),
    'released by Close': ('AlertReferences.CloseGivesBackEveryStringInSlotOrderAndChangesNothingElse',),
    'released by the destructor': ('TabletProximity.DestroyingGivesUniqueIDBackExactlyOnce',),
    'kept by the destructor': ('Listeners.DestroyingGivesBackNoObjectStoredInTabletPointOrTabletProximity',),
    'touched by no function': ('MenuState.HandleAndTheWordAtOffset4OutliveEveryMethodAndClose',),
}


def _proof(rules, entry):
    """The tests behind a member's words: those of the rules used and of its NOTES entry."""
    tests = [t for rule in rules for t in RULE_PROOFS[rule]] + list(entry.get('proof', ()))
    return tuple(dict.fromkeys(tests))


# Sections of their own for a class whose behaviour a member table cannot show: a list of blocks,
# each a title (a heading of the class's section), its Markdown lines and the tests that prove them.
CLASS_DETAILS = {
    'StandardAlertVRK': [
        {'title': 'How Run uses the properties',
         'lines': [
             'Fill in the properties, then call Run: it shows a Windows message box and does not return until '
             'the user closes the box. The box has no owner window: the plugin ties it to none of the program\'s '
             'windows. Run reads seven properties and nothing else; a value that none of the tables below names '
             'is not refused, it just adds nothing to the box.',
             '',
             '| `Type` | Icon |', '|---|---|',
             '| 0 (a new alert) | stop (the error icon) |',
             '| 1 | exclamation mark |',
             '| 2 | information (an "i") |',
             '| any other value | no icon |',
             '',
             'The numbers of `WindowsButtons` are the alert\'s own, not those of Windows: 2 gives Retry and '
             'Cancel, 5 gives Abort, Retry and Ignore.',
             '',
             '| `WindowsButtons` | Buttons, from the left |', '|---|---|',
             '| 0 (a new alert), or any value from 6 up or below 0 | OK |',
             '| 1 | OK, Cancel |',
             '| 2 | Retry, Cancel |',
             '| 3 | Yes, No |',
             '| 4 | Yes, No, Cancel |',
             '| 5 | Abort, Retry, Ignore |',
             '',
             '| `WhichisDefaultButton` | The default button (the one Enter presses) |', '|---|---|',
             '| 2 | the second button |',
             '| 3 | the third button |',
             '| 4 | the fourth button: with three buttons and `HelpButton` true, that is Help |',
             '| any other value, 0 (a new alert) and 1 included | the first button |',
             '',
             '| `HelpButton` | Help button |', '|---|---|',
             '| false (a new alert) | none |',
             '| true | a Help button after the others; pressing it does not close the box |',
             '',
             'The message is `Error`, a line break, then `Explanation`. A nil or empty `Error` or `Explanation` '
             'leaves its line empty; the line break is always there. The text ends at a character 0 inside '
             '`Error`: nothing after it, and none of `Explanation`, is shown. The characters go to Windows as '
             'they are, in the ANSI code page of the system.',
             '',
             '| `WindowsTitle` | Title bar |', '|---|---|',
             '| nil (a new alert, or after Close) | Windows\' default title: the alert gives no title of its own |',
             '| "" (an empty string, not nil) | empty |',
             '| any other text | that text, its characters as they are, in the ANSI code page of the system, up to '
             'a character 0 |',
         ],
         'proof': ('AlertCalls.StyleWordFollowsTypeButtonsDefaultButtonAndHelp',
                   'RealMessageBox.AnAlertWithEveryPropertyUnsetShowsStopIconOkAndCrLf',
                   'RealMessageBox.TypeChoosesTheIcon',
                   'RealMessageBox.EachButtonSetShowsItsButtonsAndReportsTheOnePressed',
                   'RealMessageBox.DefaultButtonAndHelpButton',
                   'AlertCalls.TextBlockIsErrorCrLfExplanationAndThreeZeroBytes',
                   'RealMessageBox.ShowsErrorAndExplanationOnLinesOfTheirOwnAndTheTitle',
                   'RealMessageBox.AZeroByteInErrorEndsTheText',
                   'AlertCalls.CaptionIsTheTitlesOwnBufferOrNoneForNil',
                   'AlertCalls.TitleBytesGoToWindowsUnconverted',
                   'RealMessageBox.AZeroByteInTheTitleEndsIt',
                   'RealMessageBox.NilTitleGivesTheDefaultCaptionAndAnEmptyTitleAnEmptyOne')},
        {'title': 'What Run reports',
         'lines': [
             '`ResultButton` holds the code Windows gives the button the user pressed:',
             '',
             '| `ResultButton` | Button |', '|---|---|',
             '| 1 | OK |', '| 2 | Cancel |', '| 3 | Abort |', '| 4 | Retry |', '| 5 | Ignore |', '| 6 | Yes |',
             '| 7 | No |',
             '| 0 | none: no box was shown, or Windows could not show it |',
             '',
             'Run replaces whatever your program assigned to `ResultButton` and `ResultError` as soon as it '
             'starts:',
             '',
             '| When | `ResultButton` | `ResultError` |', '|---|---|---|',
             '| before the first Run | 0 | 0 |',
             '| while the box is shown (Run has not returned) | 0 | -1 |',
             '| after the user closed the box | the button\'s code, 1 to 7 | 0 |',
             '| after Windows failed to show the box | 0 | 0 |',
             '| after Run could not get the memory for the text, so that it showed no box at all | 0 | -1 |',
             '',
             'When Run cannot get the memory for the message\'s text (or the text is too long for any block '
             'of memory), it returns at once: no box, no message of any kind, `ResultButton` 0 and '
             '`ResultError` -1; every other property keeps its value. So after Run, `ResultError` -1 means '
             'that nothing was shown, and `ResultButton` 0 that no button was pressed.',
         ],
         'proof': ('AlertCalls.ResultButtonTakesWhatMessageBoxAReturnsAndTheBlockIsFreedOnce',
                   'AlertCalls.ResultsReadZeroAndMinusOneWhileTheBoxIsUpReplacingTheProgramsValues',
                   'AlertFailures.FailedAllocationShowsNothingAndLeavesTheRestOfTheAlertAlone',
                   'AlertFailures.TextTooLongForAnyBlockFailsLikeAFailedAllocation')},
        {'title': 'What Run ignores',
         'lines': [
             '`Moveable`, `Position`, `WhichisCancelButton`, `DefaultButtonCaption`, `CancelButtonCaption`, '
             '`OtherButtonCaption`, `UseDefaultDefaultButtonCaption`, `UseDefaultCancelButtonCaption` and '
             '`UseDefaultOtherButtonCaption` keep what your program assigns, so that code written for another '
             'platform runs unchanged, but Run never reads them: the buttons always carry the captions of '
             'Windows, and the box appears where Windows puts it. '
             'Close sets the three caption properties to nil with the other String properties.',
         ],
         'proof': ('AlertCalls.PropertiesThatWindowsCannotShowChangeNothingInTheBox',
                   'AlertReferences.CloseGivesBackEveryStringInSlotOrderAndChangesNothingElse')},
    ],
}

CLASS_DETAILS['window'] = [
    {'title': 'How the window methods work',
     'lines': [
         'Each of the six methods that act on a window asks the host for the window\'s Windows handle at every '
         'call and remembers nothing about a window between calls; the host decides whether a window has one. '
         'None of them reports an error or shows a message: Windows is not asked whether a change took, so a '
         'change that Windows refuses goes unreported.',
         '',
         '| What | Reading | Assigning |', '|---|---|---|',
         '| `HasMaximizeBoxVRK`, `HasMinimizeBoxVRK`, `HasBorderVRK` | whether the window\'s style word has the '
         'bit 0x10000 (WS_MAXIMIZEBOX), 0x20000 (WS_MINIMIZEBOX) or 0x800000 (WS_BORDER) | reads the style word, '
         'sets (true) or clears (false) that one bit and writes the word back, even when the bit already had the '
         'value; nothing else |',
         '| `IsIconicVRK` | whether Windows reports the window minimized | true: asks Windows to minimize it; '
         'false: asks Windows to restore it, whatever its state, a maximized window included |',
         '| `IsZoomedVRK` | whether Windows reports the window maximized | true: asks Windows to maximize it; '
         'false: asks Windows to restore it, whatever its state, a minimized window included |',
         '| `WinMenuHandleVRK` | the handle of the window\'s menu, 0 for none | hands the value to Windows '
         'unchanged as the window\'s menu; 0 removes the menu |',
         '| a window without a handle (the host answers that it has none) | false, or 0 for `WinMenuHandleVRK` | '
         'nothing: no Windows function is called |',
         '',
         'Assigning to a frame style property changes the style word and nothing else: the plugin asks Windows '
         'for no redraw and no new measure of the frame. Reading the property back asks Windows for the '
         'style word again, so it gives the bit as Windows now keeps it, while the frame on screen need not '
         'change until Windows next draws it. A style change that something else makes between the plugin\'s '
         'reading and writing of the word is lost.',
         '',
         'WS_BORDER is half of the title-bar style: WS_CAPTION (0xC00000) is WS_BORDER plus WS_DLGFRAME '
         '(0x400000). So `HasBorderVRK` reads true for every window with a title bar, and assigning it false '
         'leaves WS_DLGFRAME alone: once Windows measures the frame again, the window has no title bar. '
         'Assigning true gives the title bar back.',
         '',
         'When the host gives the plugin no way to ask for a window\'s handle, the plugin hands Windows the '
         'handle 0, which names no window: every reading gives false or 0 and every assignment changes nothing.',
     ],
     'proof': ('WindowMethods.FrameStyleBitReadsTrueExactlyWhenTheBitIsSet',
               'WindowMethods.AssigningAFrameStyleBitChangesOnlyThatBit',
               'WindowMethods.FrameStyleSetterWritesTheWordBackEvenWhenUnchanged',
               'WindowMethods.AssigningTheStateSendsItsShowCommand',
               'WindowMethods.AssigningFalseAlwaysRestoresEvenAMaximizedWindow',
               'WindowMethods.WinMenuHandleReadsAndReplacesTheMenu',
               'WindowMethods.WindowWithoutHandleReadsFalseAndCallsNoWindowsFunction',
               'WindowMethods.EachCallAsksTheHostForTheHandleAgain',
               'WindowMethods.BorderBitIsHalfOfTheTitleBarStyle',
               'HostBinding.WithoutTheWindowEntryGettersReadFalseOrZeroAndSettersChangeNothing')},
]

# How this tree's plugins ask for a host entry point (each plugin's notes list which, and where),
# and the tests that show it: the binding looks RegisterPluginVersion up at every start and keeps
# no answer of it; every other entry goes through a wrapper that keeps the first address it gets.
ENTRY_POINTS_ASKED_AGAIN = ('RegisterPluginVersion is asked for at every start, and called at once when the host knows '
                            'it. Any other name the host answers with an address is not asked for again while the DLL '
                            'stays loaded, a later start included; one it does not know is asked for again at the next '
                            'use, and that call to the host is skipped.')
ENTRY_POINT_PROOFS = ('MenuInterface.DestroyingAnAlertThatHoldsAStringAsksForREALUnlockString',
                      'WindowMethods.EachCallAsksTheHostForTheHandleAgain',
                      'TabletProximity.DestroyingGivesUniqueIDBackExactlyOnce',
                      'HostBinding.AFoundNameIsAskedForExactlyOnceInTheLibrarysLife',
                      'HostBinding.AnEntryGrantedLaterIsFoundByTheFirstCallAfterThatAndKept',
                      'HostBinding.StartAsksForTheVersionEntryFirstAndAnnouncesSixBeforeAnyRecord',
                      'HostBinding.StartWithoutTheVersionEntryStillRegistersEverything')


# What a new instance's slot holds when no constructor says otherwise, by declared type.
# A String's nil is no string at all, which the pages keep apart from the empty string "".
_ZERO = {'integer': '0', 'boolean': 'false', 'string': 'nil', 'single': '0.0', 'double': '0.0'}


class WordingError(Exception):
    """A note that no rule and no entry of NOTES turns into words."""


def value_words(value, type_name):
    """A result word of a note ("nil", "false", "-1", "0.0") as a program sees it."""
    return value


def zero_of(type_name):
    return _ZERO.get((type_name or '').lower(), 'nil')


def _strip_mark(note):
    return note[len('acts: '):] if note.startswith('acts: ') else note


def _ignored(clause):
    """"the window is not looked at" -> "ignores the window"."""
    m = re.fullmatch(r'the (\w+) (?:is|are) not looked at', clause)
    if m:
        return f'ignores its {m.group(1)}'
    if clause == 'stores no argument':
        return 'ignores its arguments'
    return None


_NO_READING = ('the plugin gives it no reading function, only an assignment one (what a program gets when '
               'it reads it is up to the host)')


def explain_method(note, rtype, callable_=True, assignable=False):
    """{'text': one sentence for the member table, 'real': summary or None,
    'sets': [(property, value)], 'proof': the tests behind the words} for a method or global
    method whose declaration gives the result type rtype (None: no result)."""
    note = _strip_mark(note or '')
    entry = NOTES.get(note, {})
    clauses = note.split('; ') if note else []
    reading = calling = assigning = None
    extra, sets, rules = [], [], []
    for i, clause in enumerate(clauses):
        m = re.fullmatch(r'returns (.+)', clause)
        s = re.fullmatch(r'sets (\w+) to (-?\d+)', clause)
        if i == 0 and m:
            reading = f'always {value_words(m.group(1), rtype)}'
            rules.append('fixed result')
        elif i == 0 and clause == 'does nothing':
            calling = 'does nothing'
            rules.append('fixed result')
        elif i == 0 and clause == 'no function':
            reading = _NO_READING
            rules.append('fixed result')
        elif i == 0 and s:
            rules.append('method sets an error property')
            sets.append((s.group(1), s.group(2)))
            calling = f'only sets `{s.group(1)}` to {s.group(2)}'
            if s.group(2) == '-1':
                calling += ', which means: not available on Windows'
        elif i > 0 and clause == 'assignment does nothing':
            assigning = 'assigning to it has no effect'
            rules.append('fixed result')
        elif i > 0 and _ignored(clause):
            extra.append(_ignored(clause))
            rules.append('arguments ignored')
        elif not entry:
            raise WordingError(f'no words for the note "{note}"')
    if 'read' in entry:
        reading = entry['read']
    if 'call' in entry:
        calling = entry['call']
    if 'assign' in entry:
        assigning = entry['assign']
    if entry.get('sets'):
        sets.extend(entry['sets'])
    parts = [p for p in (reading, calling) if p] + extra
    if assignable and assigning:
        parts.append(assigning)
    if not parts:
        raise WordingError(f'no words for the note "{note}"')
    if not callable_ and reading is None:
        parts.insert(0, _NO_READING)
    return {'text': '; '.join(parts), 'real': entry.get('real'), 'sets': sets, 'proof': _proof(rules, entry)}


def explain_property(note, prop, initial=None, set_by=()):
    """{'read', 'assign', 'real', 'sets', 'proof'} for a property. `initial` is the value a new instance
    starts with (from the class's constructor note), `set_by` the methods and assignments that set
    the property, as [(what sets it, value)]; 'sets' are the [(property, value)] that assigning this
    one sets."""
    note = _strip_mark(note or '')
    entry = NOTES.get(note, {})
    clauses = note.split('; ') if note else []
    read_only = prop['setter'] == 'none'
    start = initial if initial is not None else zero_of(prop['type'])
    reading = assigning = None
    after, rules, sets = [], [], []
    for i, clause in enumerate(clauses):
        fixed = re.fullmatch(r"(?:the host's slot, never written|returns): (.+)|returns (.+)", clause)
        slot = (clause in ("the host's slot", 'stored only', 'the host reads the slot',
                           'a slot the host reads and writes itself')
                or re.fullmatch(r'the host keeps it in the \w+ slot at offset \d+', clause)
                or re.fullmatch(r'keeps the single at \d+ bit for bit', clause)
                or re.fullmatch(r'the double at \d+, stored bit for bit', clause)
                or clause.startswith('read by "Run"') or clause.startswith('written by "Run"'))
        assign = re.fullmatch(r'assignment (?:stores it and )?sets (\w+) to (-?[\d.]+)', clause)
        if i == 0 and fixed:
            value = fixed.group(1) or fixed.group(2)
            reading = f'always {value_words(value, prop["type"])}'
            rules.append('read-only slot never written' if clause.startswith("the host's slot") else 'fixed result')
        elif i == 0 and slot:
            reading = 'the value your program last assigned'
            rules.append('slot kept by the host')
            if 'bit for bit' in clause:
                reading += ', exactly'
                rules.append('single kept bit for bit' if 'single' in clause else 'double kept bit for bit')
        elif i > 0 and assign:
            assigning = f'stores it and sets `{assign.group(1)}` to {assign.group(2)}'
            sets.append((assign.group(1), assign.group(2)))
            rules.append('assignment sets an error property')
        elif i > 0 and clause == 'no function of the library touches it':
            rules.append('touched by no function')
        elif i > 0 and clause == 'released by the destructor':
            after.append('destroying the object gives it back to the host and sets it to nil')
            rules.append('released by the destructor')
        elif i > 0 and clause == 'not given back by the destructor':
            after.append('destroying the object that holds it does not give it back to the host')
            rules.append('kept by the destructor')
        elif i > 0 and clause == 'released by "Close"':
            after.append('Close sets it to nil')
            rules.append('released by Close')
        elif not entry:
            raise WordingError(f'no words for the note "{note}"')
    if reading and reading.startswith('the value your program last assigned'):
        changes = [f'{start} for a new instance'] + [f'{m} sets it to {v}' for m, v in set_by]
        reading += f' ({"; ".join(changes)})'
        if not set_by and not after and not entry:
            reading += '; nothing else changes it'
    if 'read' in entry:
        reading = entry['read']
    if 'uses' in entry:
        reading = f'{reading}; {entry["uses"]}'
    elif after:
        reading = f'{reading}; {"; ".join(after)}'
    if 'assign' in entry:
        assigning = entry['assign']
    if read_only:
        assigning = 'not possible: read-only'
    elif assigning is None:
        assigning = 'stores it'
    if reading is None:
        raise WordingError(f'no words for the note "{note}"')
    sets = list(dict.fromkeys(sets + list(entry.get('sets', ()))))
    return {'read': reading, 'assign': assigning, 'real': entry.get('real'), 'sets': sets,
            'proof': _proof(rules, entry)}


def explain_class_note(note):
    if note not in CLASS_NOTES:
        raise WordingError(f'no words for the class note "{note}"')
    return CLASS_NOTES[note][0]


def proofs():
    """[(what is worded, test name)] for every hand-worded entry of this module."""
    out = [(f'the note "{note}"', test) for note, entry in NOTES.items() for test in entry.get('proof', ())]
    out += [(f'the class note "{note}"', test) for note, (_, tests) in CLASS_NOTES.items() for test in tests]
    out += [(f'the rule "{rule}"', test) for rule, tests in RULE_PROOFS.items() for test in tests]
    out += [('how the host entry points are asked for', test) for test in ENTRY_POINT_PROOFS]
    out += [(f'the section on {cls}: {block["title"]}', test)
            for cls, blocks in CLASS_DETAILS.items() for block in blocks for test in block['proof']]
    return out


def unproved(tests_dir):
    """The hand-worded entries without a proof, or whose tests are not among the GoogleTest tests
    (TEST, TEST_F or TEST_P) of the C++ files under tests_dir, as sentences."""
    defined = set()
    for root, _, names in os.walk(tests_dir):
        for name in names:
            if name.endswith(('.cpp', '.h')):
                with open(os.path.join(root, name), encoding='utf-8') as f:
                    defined.update(f'{m.group(1)}.{m.group(2)}' for m in _TEST.finditer(f.read()))
    out = [f'{what}: no test "{test}" under {tests_dir}' for what, test in proofs() if test not in defined]
    out += [f'the note "{note}": names no test that proves its words' for note, entry in NOTES.items()
            if not entry.get('proof')]
    out += [f'the class note "{note}": names no test that proves its words' for note, (text, tests)
            in CLASS_NOTES.items() if text and not tests]
    return out


_TEST = re.compile(r'\bTEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\)')


def initial_values(class_note):
    """{property: value} from a constructor note such as "constructor: Lasterror -1, Mode 0"."""
    m = re.match(r'constructor: ([^;]+)', class_note or '')
    if not m:
        return {}
    values = {}
    for part in m.group(1).split(', '):
        name, _, value = part.partition(' ')
        if value:
            values[name] = value
    return values
