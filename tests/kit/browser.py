"""Headless Chromium for the page tests, through selenium: a profile of the test's own, removed with
the browser when the test ends."""

import os
import shutil
import tempfile


def chromium(test, scripts=True):
    """A browser of 1280 by 900 px for a unittest.TestCase, quit when the test ends; without scripts
    when scripts is false. Its console is kept (driver.get_log('browser'))."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    profile = tempfile.mkdtemp()
    test.addCleanup(shutil.rmtree, profile, True)
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for arg in ('--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', f'--user-data-dir={profile}',
                '--window-size=1280,900'):
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument('--no-sandbox')   # Chromium refuses to run as root with its sandbox
    if not scripts:
        options.add_experimental_option('prefs', {'profile.managed_default_content_settings.javascript': 2})
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    test.addCleanup(driver.quit)
    return driver


def console_errors(driver):
    return [e for e in driver.get_log('browser') if e['level'] in ('SEVERE', 'ERROR', 'WARNING')]
