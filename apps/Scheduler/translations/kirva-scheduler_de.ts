<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>DayView</name>
    <message>
        <source>Day view</source>
        <translation>Tagesansicht</translation>
    </message>
    <message>
        <source>free</source>
        <translation>frei</translation>
    </message>
    <message>
        <source>alarm</source>
        <translation>Erinnerung</translation>
    </message>
    <message>
        <source>shared</source>
        <translation>geteilt</translation>
    </message>
    <message>
        <source>Appointment</source>
        <translation>Termin</translation>
    </message>
    <message>
        <source>Moving</source>
        <translation>Verschieben</translation>
    </message>
    <message>
        <source>Resizing</source>
        <translation>Ende ändern</translation>
    </message>
    <message>
        <source>Arrow keys move it, Enter drops, Escape cancels</source>
        <translation>Pfeiltasten bewegen ihn, Eingabe legt ihn ab, Esc bricht ab</translation>
    </message>
</context>
<context>
    <name>Message</name>
    <message>
        <source>Invalid start and end dates</source>
        <translation>Ungültiges Start- und Enddatum</translation>
    </message>
    <message>
        <source>Invalid start and end times</source>
        <translation>Ungültige Start- und Endzeit</translation>
    </message>
    <message>
        <source>Invalid argument to date encode</source>
        <translation>Ungültiges Datum</translation>
    </message>
    <message>
        <source>Invalid argument to time encode</source>
        <translation>Ungültige Uhrzeit</translation>
    </message>
    <message>
        <source>Column index out of bounds</source>
        <translation>Spaltennummer außerhalb des Bereichs</translation>
    </message>
    <message>
        <source>Row index out of bounds</source>
        <translation>Zeilennummer außerhalb des Bereichs</translation>
    </message>
    <message>
        <source>Corrupt appointment map</source>
        <translation>Beschädigte Terminanordnung</translation>
    </message>
    <message>
        <source>Map col not found for appointment</source>
        <translation>Keine Spalte der Anordnung für den Termin gefunden</translation>
    </message>
    <message>
        <source>Invalid PrimeTime StartTime</source>
        <translation>Ungültiger Beginn der Kernzeit</translation>
    </message>
    <message>
        <source>Invalid PrimeTime EndTime</source>
        <translation>Ungültiges Ende der Kernzeit</translation>
    </message>
    <message>
        <source>Could not create Appointment object.  Server not assigned</source>
        <translation>Termin konnte nicht angelegt werden: kein Server zugewiesen</translation>
    </message>
    <message>
        <source>Could not retrieve schedule.  Server not assigned</source>
        <translation>Terminplan konnte nicht geholt werden: kein Server zugewiesen</translation>
    </message>
    <message>
        <source>Could not release schedule.  Server not assigned</source>
        <translation>Terminplan konnte nicht freigegeben werden: kein Server zugewiesen</translation>
    </message>
    <message>
        <source>Could not add a page because no document is being created</source>
        <translation>Seite konnte nicht hinzugefügt werden, weil kein Dokument erstellt wird</translation>
    </message>
    <message>
        <source>Could not create a document because a document already exists</source>
        <translation>Dokument konnte nicht erstellt werden, weil bereits eines besteht</translation>
    </message>
    <message>
        <source>Could not finish document because no document has been created</source>
        <translation>Dokument konnte nicht abgeschlossen werden, weil keines erstellt wurde</translation>
    </message>
    <message>
        <source>Could not lay out the pages because Granularity is not set</source>
        <translation>Seiten konnten nicht aufgeteilt werden, weil keine Zeilenlänge gesetzt ist</translation>
    </message>
    <message>
        <source>Could not lay out the pages because MinRowHeight is not set</source>
        <translation>Seiten konnten nicht aufgeteilt werden, weil keine Mindestzeilenhöhe gesetzt ist</translation>
    </message>
    <message>
        <source>Could not retrieve page count because document does not exist</source>
        <translation>Seitenzahl nicht verfügbar, weil kein Dokument besteht</translation>
    </message>
    <message>
        <source>Could not copy the properties because no day view was given</source>
        <translation>Einstellungen konnten nicht übernommen werden, weil keine Tagesansicht angegeben wurde</translation>
    </message>
    <message>
        <source>Document must be Finished to save to file</source>
        <translation>Das Dokument muss abgeschlossen sein, um es zu speichern</translation>
    </message>
    <message>
        <source>No page info exists.  Document must be prepared</source>
        <translation>Keine Seitenangaben vorhanden: Das Dokument muss erst vorbereitet werden</translation>
    </message>
    <message>
        <source>Only a finished document can be printed</source>
        <translation>Nur ein abgeschlossenes Dokument kann gedruckt werden</translation>
    </message>
    <message>
        <source>Printer is not currently printing</source>
        <translation>Der Drucker druckt gerade nicht</translation>
    </message>
    <message>
        <source>Printing in progress</source>
        <translation>Druck läuft</translation>
    </message>
    <message>
        <source>The printer reports no resolution</source>
        <translation>Der Drucker meldet keine Auflösung</translation>
    </message>
    <message>
        <source>The screen reports no resolution</source>
        <translation>Der Bildschirm meldet keine Auflösung</translation>
    </message>
    <message>
        <source>There are no pages to print</source>
        <translation>Es gibt keine Seiten zu drucken</translation>
    </message>
    <message>
        <source>There is no data to print</source>
        <translation>Es gibt nichts zu drucken</translation>
    </message>
    <message>
        <source>This property cannot be changed if a document exists</source>
        <translation>Diese Einstellung kann nicht geändert werden, solange ein Dokument besteht</translation>
    </message>
    <message>
        <source>Invalid image size</source>
        <translation>Ungültige Bildgröße</translation>
    </message>
    <message>
        <source>Scheduler database: no file name given</source>
        <translation>Termindatenbank: kein Dateiname angegeben</translation>
    </message>
</context>
<context>
    <name>Scheduler</name>
    <message>
        <source>Appointment</source>
        <translation>Termin</translation>
    </message>
    <message>
        <source>Snooze %1 min</source>
        <translation>%1 Min. später erinnern</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>KIRVA Scheduler</source>
        <translation>KIRVA Terminplaner</translation>
    </message>
    <message>
        <source>Reminders</source>
        <translation>Erinnerungen</translation>
    </message>
    <message>
        <source>Reminders due:</source>
        <translation>Fällige Erinnerungen:</translation>
    </message>
    <message>
        <source>New &quot;%1&quot;</source>
        <translation>Neu: „%1“</translation>
    </message>
    <message>
        <source>Delete &quot;%1&quot;</source>
        <translation>Löschen: „%1“</translation>
    </message>
    <message>
        <source>Change &quot;%1&quot;</source>
        <translation>Ändern: „%1“</translation>
    </message>
    <message>
        <source>Delete a repeating appointment</source>
        <translation>Wiederkehrenden Termin löschen</translation>
    </message>
    <message>
        <source>Change a repeating appointment</source>
        <translation>Wiederkehrenden Termin ändern</translation>
    </message>
    <message>
        <source>This appointment repeats. Delete only this one, this and the following ones, or all of them?</source>
        <translation>Dieser Termin wiederholt sich. Nur diesen löschen, diesen und alle folgenden oder alle?</translation>
    </message>
    <message>
        <source>This appointment repeats. Change only this one, this and the following ones, or all of them?</source>
        <translation>Dieser Termin wiederholt sich. Nur diesen ändern, diesen und alle folgenden oder alle?</translation>
    </message>
    <message>
        <source>&quot;%1&quot; repeats. Delete only this one, this and the following ones, or all of them?</source>
        <translation>„%1“ wiederholt sich. Nur diesen löschen, diesen und alle folgenden oder alle?</translation>
    </message>
    <message>
        <source>&quot;%1&quot; repeats. Change only this one, this and the following ones, or all of them?</source>
        <translation>„%1“ wiederholt sich. Nur diesen ändern, diesen und alle folgenden oder alle?</translation>
    </message>
    <message>
        <source>&amp;This one</source>
        <translation>&amp;Nur diesen</translation>
    </message>
    <message>
        <source>This and &amp;following</source>
        <translation>Diesen und &amp;folgende</translation>
    </message>
    <message>
        <source>&amp;All</source>
        <translation>&amp;Alle</translation>
    </message>
    <message>
        <source>KIRVA Scheduler - %1 (read-only: %2)</source>
        <translation>KIRVA Terminplaner – %1 (schreibgeschützt: %2)</translation>
    </message>
    <message>
        <source>KIRVA Scheduler - %1</source>
        <translation>KIRVA Terminplaner – %1</translation>
    </message>
    <message>
        <source>Day view</source>
        <translation>Tagesansicht</translation>
    </message>
    <message>
        <source>Shown range and store</source>
        <translation>Angezeigter Zeitraum und Datenbank</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Menu bar</source>
        <translation>Menüleiste</translation>
    </message>
    <message>
        <source>Select an appointment first: Alt+Down and Alt+Up go from one to the next.</source>
        <translation>Zuerst einen Termin auswählen: Alt+Ab und Alt+Auf gehen von einem zum nächsten.</translation>
    </message>
    <message>
        <source>The database %1 is opened read-only (%2): changes cannot be made.</source>
        <translation>Die Datenbank %1 ist schreibgeschützt geöffnet (%2): Änderungen sind nicht möglich.</translation>
    </message>
    <message>
        <source>Everything is saved: the kept changes are written to %1.</source>
        <translation>Alles gespeichert: Die zurückgehaltenen Änderungen sind in %1 geschrieben.</translation>
    </message>
    <message>
        <source>Navigation</source>
        <translation>Navigation</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Heute</translation>
    </message>
    <message>
        <source>Today (Ctrl+T)</source>
        <translation>Heute (Strg+T)</translation>
    </message>
    <message>
        <source>&lt; Previous</source>
        <translation>&lt; Zurück</translation>
    </message>
    <message>
        <source>Previous (Ctrl+Left)</source>
        <translation>Zurück (Strg+Links)</translation>
    </message>
    <message>
        <source>Next &gt;</source>
        <translation>Weiter &gt;</translation>
    </message>
    <message>
        <source>Next (Ctrl+Right)</source>
        <translation>Weiter (Strg+Rechts)</translation>
    </message>
    <message>
        <source>Date shown</source>
        <translation>Angezeigtes Datum</translation>
    </message>
    <message>
        <source>Layout</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Resources side by side</source>
        <translation>Ressourcen nebeneinander</translation>
    </message>
    <message>
        <source>One resource across a week</source>
        <translation>Eine Ressource über eine Woche</translation>
    </message>
    <message>
        <source>Minutes per row</source>
        <translation>Minuten pro Zeile</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 Min.</translation>
    </message>
    <message>
        <source>Resources</source>
        <translation>Ressourcen</translation>
    </message>
    <message>
        <source>No overlapping appointments</source>
        <translation>Keine überlappenden Termine</translation>
    </message>
    <message>
        <source>%1 takes no overlapping appointments from now on.</source>
        <translation>%1 nimmt ab jetzt keine überlappenden Termine an.</translation>
    </message>
    <message>
        <source>%1 takes overlapping appointments again.</source>
        <translation>%1 nimmt wieder überlappende Termine an.</translation>
    </message>
    <message>
        <source>In the day view</source>
        <translation>In der Tagesansicht</translation>
    </message>
    <message>
        <source>Arrow keys</source>
        <translation>Pfeiltasten</translation>
    </message>
    <message>
        <source>move the focused cell; with Shift, extend the selection</source>
        <translation>bewegen die aktive Zelle; mit Umschalt wird die Auswahl erweitert</translation>
    </message>
    <message>
        <source>scroll by a page, to the day&apos;s start or end</source>
        <translation>blättern um eine Seite, zum Anfang oder Ende des Tages</translation>
    </message>
    <message>
        <source>previous, next day (week across a week)</source>
        <translation>vorheriger, nächster Tag (Woche in der Wochenansicht)</translation>
    </message>
    <message>
        <source>Typing a letter</source>
        <translation>Einen Buchstaben tippen</translation>
    </message>
    <message>
        <source>a new appointment over the selected cells, its text typed in place</source>
        <translation>ein neuer Termin über den ausgewählten Zellen, sein Text direkt eingetippt</translation>
    </message>
    <message>
        <source>ends the typing (Shift+Return breaks the line)</source>
        <translation>beendet die Eingabe (Umschalt+Eingabe bricht die Zeile um)</translation>
    </message>
    <message>
        <source>cancels the typing; a new appointment is not made</source>
        <translation>bricht die Eingabe ab; ein neuer Termin wird nicht angelegt</translation>
    </message>
    <message>
        <source>edits the selected appointment&apos;s text in place</source>
        <translation>bearbeitet den Text des ausgewählten Termins direkt</translation>
    </message>
    <message>
        <source>a new appointment over the selection, with its details</source>
        <translation>ein neuer Termin über der Auswahl, mit seinen Details</translation>
    </message>
    <message>
        <source>deletes the selected appointment (after asking)</source>
        <translation>löscht den ausgewählten Termin (nach Rückfrage)</translation>
    </message>
    <message>
        <source>finer, coarser rows</source>
        <translation>feinere, gröbere Zeilen</translation>
    </message>
    <message>
        <source>selects the next, previous appointment</source>
        <translation>wählt den nächsten, vorherigen Termin aus</translation>
    </message>
    <message>
        <source>selects the first appointment of the previous, next column</source>
        <translation>wählt den ersten Termin der vorherigen, nächsten Spalte aus</translation>
    </message>
    <message>
        <source>moves the selected appointment: arrow keys by a row or a column, Return drops it, Ctrl+Return shares it with the resource, Escape cancels</source>
        <translation>verschiebt den ausgewählten Termin: Pfeiltasten um eine Zeile oder Spalte, Eingabe legt ihn ab, Strg+Eingabe teilt ihn mit der Ressource, Esc bricht ab</translation>
    </message>
    <message>
        <source>changes its end: Up, Down by a row, Return keeps it, Escape cancels</source>
        <translation>ändert sein Ende: Auf, Ab um eine Zeile, Eingabe übernimmt es, Esc bricht ab</translation>
    </message>
    <message>
        <source>Double click</source>
        <translation>Doppelklick</translation>
    </message>
    <message>
        <source>the appointment&apos;s details</source>
        <translation>die Details des Termins</translation>
    </message>
    <message>
        <source>Drag by the top edge</source>
        <translation>Am oberen Rand ziehen</translation>
    </message>
    <message>
        <source>move (with Ctrl: share with another resource)</source>
        <translation>verschieben (mit Strg: mit einer anderen Ressource teilen)</translation>
    </message>
    <message>
        <source>Drag by the bottom edge</source>
        <translation>Am unteren Rand ziehen</translation>
    </message>
    <message>
        <source>change the end</source>
        <translation>das Ende ändern</translation>
    </message>
    <message>
        <source>Everywhere</source>
        <translation>Überall</translation>
    </message>
    <message>
        <source>the next, previous field: resources, tool bar, day view</source>
        <translation>das nächste, vorherige Feld: Ressourcen, Werkzeugleiste, Tagesansicht</translation>
    </message>
    <message>
        <source>the next, previous pane</source>
        <translation>der nächste, vorherige Bereich</translation>
    </message>
    <message>
        <source>undo, redo</source>
        <translation>rückgängig, wiederholen</translation>
    </message>
    <message>
        <source>today</source>
        <translation>heute</translation>
    </message>
    <message>
        <source>resources side by side, one resource across a week</source>
        <translation>Ressourcen nebeneinander, eine Ressource über eine Woche</translation>
    </message>
    <message>
        <source>details of the selected appointment</source>
        <translation>Details des ausgewählten Termins</translation>
    </message>
    <message>
        <source>save now</source>
        <translation>jetzt speichern</translation>
    </message>
    <message>
        <source>print</source>
        <translation>drucken</translation>
    </message>
    <message>
        <source>quit</source>
        <translation>beenden</translation>
    </message>
    <message>
        <source>this list</source>
        <translation>diese Liste</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>&amp;Drucken...</translation>
    </message>
    <message>
        <source>Print pre&amp;view...</source>
        <translation>Druck&amp;vorschau...</translation>
    </message>
    <message>
        <source>Export as &amp;PDF...</source>
        <translation>Als &amp;PDF exportieren...</translation>
    </message>
    <message>
        <source>Export as PDF</source>
        <translation>Als PDF exportieren</translation>
    </message>
    <message>
        <source>PDF files (*.pdf)</source>
        <translation>PDF-Dateien (*.pdf)</translation>
    </message>
    <message>
        <source>Export as &amp;EMF pages...</source>
        <translation>Als &amp;EMF-Seiten exportieren...</translation>
    </message>
    <message>
        <source>Export as EMF pages</source>
        <translation>Als EMF-Seiten exportieren</translation>
    </message>
    <message>
        <source>Enhanced metafiles (*.emf)</source>
        <translation>Erweiterte Metadateien (*.emf)</translation>
    </message>
    <message>
        <source>&amp;Import calendar...</source>
        <translation>Kalender &amp;importieren...</translation>
    </message>
    <message>
        <source>Import calendar</source>
        <translation>Kalender importieren</translation>
    </message>
    <message>
        <source>iCalendar files (*.ics);;All files (*)</source>
        <translation>iCalendar-Dateien (*.ics);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Export &amp;calendar...</source>
        <translation>Kalender e&amp;xportieren...</translation>
    </message>
    <message>
        <source>Export calendar</source>
        <translation>Kalender exportieren</translation>
    </message>
    <message>
        <source>iCalendar files (*.ics)</source>
        <translation>iCalendar-Dateien (*.ics)</translation>
    </message>
    <message>
        <source>Export only the days shown?</source>
        <translation>Nur die angezeigten Tage exportieren?</translation>
    </message>
    <message>
        <source>&amp;Save now</source>
        <translation>Jetzt &amp;speichern</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>&amp;Undo %1</source>
        <translation>&amp;Rückgängig: %1</translation>
    </message>
    <message>
        <source>&amp;Redo %1</source>
        <translation>&amp;Wiederholen: %1</translation>
    </message>
    <message>
        <source>&amp;New appointment...</source>
        <translation>&amp;Neuer Termin...</translation>
    </message>
    <message>
        <source>&amp;Details...</source>
        <translation>&amp;Details...</translation>
    </message>
    <message>
        <source>Edit &amp;text</source>
        <translation>&amp;Text bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Move by keys</source>
        <translation>Mit Tasten &amp;verschieben</translation>
    </message>
    <message>
        <source>Change the &amp;end by keys</source>
        <translation>&amp;Ende mit Tasten ändern</translation>
    </message>
    <message>
        <source>De&amp;lete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>&amp;Cancel typing</source>
        <translation>Eingabe &amp;abbrechen</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Today</source>
        <translation>&amp;Heute</translation>
    </message>
    <message>
        <source>&amp;Previous</source>
        <translation>&amp;Zurück</translation>
    </message>
    <message>
        <source>&amp;Next</source>
        <translation>&amp;Weiter</translation>
    </message>
    <message>
        <source>Resources &amp;side by side</source>
        <translation>Ressourcen &amp;nebeneinander</translation>
    </message>
    <message>
        <source>One resource across a &amp;week</source>
        <translation>Eine Ressource über eine &amp;Woche</translation>
    </message>
    <message>
        <source>&amp;Minutes per row</source>
        <translation>&amp;Minuten pro Zeile</translation>
    </message>
    <message numerus="yes">
        <source>%n minutes</source>
        <translation>
            <numerusform>%n Minute</numerusform>
            <numerusform>%n Minuten</numerusform>
        </translation>
    </message>
    <message>
        <source>&amp;Finer rows</source>
        <translation>&amp;Feinere Zeilen</translation>
    </message>
    <message>
        <source>&amp;Coarser rows</source>
        <translation>&amp;Gröbere Zeilen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Keys</source>
        <translation>&amp;Tasten</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>Tasten</translation>
    </message>
    <message>
        <source>&amp;About KIRVA Scheduler</source>
        <translation>&amp;Über KIRVA Terminplaner</translation>
    </message>
    <message>
        <source>About KIRVA Scheduler</source>
        <translation>Über KIRVA Terminplaner</translation>
    </message>
    <message>
        <source>&lt;b&gt;KIRVA Scheduler %1&lt;/b&gt;&lt;p&gt;A front desk&apos;s appointments per resource, on the KIRVA scheduling components.&lt;/p&gt;&lt;p&gt;MIT licence. Store: %2&lt;/p&gt;</source>
        <translation>&lt;b&gt;KIRVA Terminplaner %1&lt;/b&gt;&lt;p&gt;Die Termine eines Empfangs je Ressource, auf den KIRVA-Terminplanungskomponenten.&lt;/p&gt;&lt;p&gt;MIT-Lizenz. Datenbank: %2&lt;/p&gt;</translation>
    </message>
    <message>
        <source>%1 unsaved, trying again within %2 s</source>
        <translation>%1 nicht gespeichert, neuer Versuch in %2 s</translation>
    </message>
    <message>
        <source>%1 unsaved</source>
        <translation>%1 nicht gespeichert</translation>
    </message>
    <message>
        <source>%1 (read-only)</source>
        <translation>%1 (schreibgeschützt)</translation>
    </message>
    <message>
        <source>Moving &quot;%1&quot;: the arrow keys move it, Return drops it, Ctrl+Return shares it with the resource, Escape cancels.</source>
        <translation>„%1“ verschieben: Die Pfeiltasten bewegen ihn, Eingabe legt ihn ab, Strg+Eingabe teilt ihn mit der Ressource, Esc bricht ab.</translation>
    </message>
    <message>
        <source>Changing the end of &quot;%1&quot;: Up and Down move it by a row, Return keeps it, Escape cancels.</source>
        <translation>Ende von „%1“ ändern: Auf und Ab bewegen es um eine Zeile, Eingabe übernimmt es, Esc bricht ab.</translation>
    </message>
    <message>
        <source>Move &quot;%1&quot; to %2, %3 (no further).</source>
        <translation>„%1“ nach %2, %3 verschieben (nicht weiter).</translation>
    </message>
    <message>
        <source>Move &quot;%1&quot; to %2, %3.</source>
        <translation>„%1“ nach %2, %3 verschieben.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; from %2 (no further).</source>
        <translation>„%1“ von %2 (nicht weiter).</translation>
    </message>
    <message>
        <source>&quot;%1&quot; from %2.</source>
        <translation>„%1“ von %2.</translation>
    </message>
    <message>
        <source>Cancelled: &quot;%1&quot; stays as it was.</source>
        <translation>Abgebrochen: „%1“ bleibt, wie er war.</translation>
    </message>
    <message>
        <source>Not taken back: %1</source>
        <translation>Nicht zurückgenommen: %1</translation>
    </message>
    <message>
        <source>Not undone: %1</source>
        <translation>Nicht rückgängig gemacht: %1</translation>
    </message>
    <message>
        <source>Not redone: %1</source>
        <translation>Nicht wiederholt: %1</translation>
    </message>
    <message>
        <source>Undone: %1</source>
        <translation>Rückgängig gemacht: %1</translation>
    </message>
    <message>
        <source>Redone: %1</source>
        <translation>Wiederholt: %1</translation>
    </message>
    <message>
        <source>Double booking: &quot;%1&quot; overlaps &quot;%2&quot; in %3 (%4). Ctrl+Z undoes it.</source>
        <translation>Doppelbuchung: „%1“ überschneidet sich mit „%2“ in %3 (%4). Strg+Z macht es rückgängig.</translation>
    </message>
    <message>
        <source>%1 takes no overlapping appointments: &quot;%2&quot; would overlap &quot;%3&quot;, so the change is taken back.</source>
        <translation>%1 nimmt keine überlappenden Termine an: „%2“ würde sich mit „%3“ überschneiden, deshalb wird die Änderung zurückgenommen.</translation>
    </message>
    <message>
        <source>Cancelled: the new appointment is not made.</source>
        <translation>Abgebrochen: Der neue Termin wird nicht angelegt.</translation>
    </message>
    <message>
        <source>Delete the appointment &quot;%1&quot; (%2)?</source>
        <translation>Den Termin „%1“ (%2) löschen?</translation>
    </message>
    <message>
        <source>Delete appointment</source>
        <translation>Termin löschen</translation>
    </message>
    <message>
        <source>Remind me</source>
        <translation>Erinnern</translation>
    </message>
    <message>
        <source> min before</source>
        <translation> Min. vorher</translation>
    </message>
    <message>
        <source>Reminder time</source>
        <translation>Erinnerungszeit</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Beginn</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Ende</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Choose at least one resource.</source>
        <translation>Mindestens eine Ressource auswählen.</translation>
    </message>
    <message>
        <source>The end must come after the start (%1).</source>
        <translation>Das Ende muss nach dem Beginn liegen (%1).</translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) could not be saved:</source>
        <translation>
            <numerusform>%n Änderung konnte nicht gespeichert werden:</numerusform>
            <numerusform>%n Änderungen konnten nicht gespeichert werden:</numerusform>
        </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Printing failed: %1</source>
        <translation>Drucken fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Cancelled.</source>
        <translation>Abgebrochen.</translation>
    </message>
    <message>
        <source>Exporting to PDF...</source>
        <translation>Exportiere als PDF...</translation>
    </message>
    <message>
        <source>Exported %1</source>
        <translation>%1 exportiert</translation>
    </message>
    <message>
        <source>Exporting pages...</source>
        <translation>Exportiere Seiten...</translation>
    </message>
    <message numerus="yes">
        <source>Exported %n page(s) to %1</source>
        <translation>
            <numerusform>%n Seite nach %1 exportiert</numerusform>
            <numerusform>%n Seiten nach %1 exportiert</numerusform>
        </translation>
    </message>
    <message>
        <source>Some events name no resource. Put them on:</source>
        <translation>Einige Termine nennen keine Ressource. Eintragen bei:</translation>
    </message>
    <message>
        <source>Laying out the pages...</source>
        <translation>Seiten werden aufgeteilt...</translation>
    </message>
    <message>
        <source>The printer &quot;%1&quot; is not available.</source>
        <translation>Der Drucker „%1“ ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>Printing...</source>
        <translation>Drucke...</translation>
    </message>
    <message>
        <source>Printed %1 from %2</source>
        <translation>Gedruckt %1 aus %2</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
    <message>
        <source>In the month view</source>
        <translation>In der Monatsansicht</translation>
    </message>
    <message>
        <source>the day before, after, a week before, after</source>
        <translation>der Tag davor, danach, eine Woche davor, danach</translation>
    </message>
    <message>
        <source>the month before, after (with Ctrl: the year)</source>
        <translation>der Monat davor, danach (mit Strg: das Jahr)</translation>
    </message>
    <message>
        <source>the week&apos;s first, last day (with Ctrl: the month&apos;s)</source>
        <translation>der erste, letzte Tag der Woche (mit Strg: des Monats)</translation>
    </message>
    <message>
        <source>Return, double click</source>
        <translation>Eingabe, Doppelklick</translation>
    </message>
    <message>
        <source>the day in the day view</source>
        <translation>der Tag in der Tagesansicht</translation>
    </message>
    <message>
        <source>Drag an appointment</source>
        <translation>Termin ziehen</translation>
    </message>
    <message>
        <source>move it to another day at the same times (with Ctrl: copy it)</source>
        <translation>auf einen anderen Tag zur selben Zeit verschieben (mit Strg: kopieren)</translation>
    </message>
    <message>
        <source>find appointments across the store</source>
        <translation>Termine in der ganzen Datenbank suchen</translation>
    </message>
    <message>
        <source>the agenda: the coming days as a list</source>
        <translation>die Agenda: die kommenden Tage als Liste</translation>
    </message>
    <message>
        <source>the month view</source>
        <translation>die Monatsansicht</translation>
    </message>
    <message>
        <source>&amp;Month</source>
        <translation>&amp;Monat</translation>
    </message>
    <message>
        <source>Day</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Month</source>
        <translation>Monat</translation>
    </message>
    <message>
        <source>The day view (Ctrl+1, Ctrl+2)</source>
        <translation>Die Tagesansicht (Strg+1, Strg+2)</translation>
    </message>
    <message>
        <source>The month of the chosen day (Ctrl+4)</source>
        <translation>Der Monat des gewählten Tages (Strg+4)</translation>
    </message>
    <message>
        <source>Month view</source>
        <translation>Monatsansicht</translation>
    </message>
    <message>
        <source>Agenda</source>
        <translation>Agenda</translation>
    </message>
    <message>
        <source>No appointments.</source>
        <translation>Keine Termine.</translation>
    </message>
    <message>
        <source>Days from today:</source>
        <translation>Tage ab heute:</translation>
    </message>
    <message>
        <source>Days shown in the agenda</source>
        <translation>In der Agenda gezeigte Tage</translation>
    </message>
    <message>
        <source>Print...</source>
        <translation>Drucken...</translation>
    </message>
    <message>
        <source>Print the agenda</source>
        <translation>Agenda drucken</translation>
    </message>
    <message>
        <source>Sync</source>
        <translation>Abgleichen</translation>
    </message>
    <message>
        <source>Sync the linked resources with their calendar servers now</source>
        <translation>Die verknüpften Ressourcen jetzt mit ihren Kalenderservern abgleichen</translation>
    </message>
    <message>
        <source>&amp;Link resource to calendar server...</source>
        <translation>Ressource mit Kalenderserver &amp;verknüpfen...</translation>
    </message>
    <message>
        <source>Calendar &amp;conflicts...</source>
        <translation>Kalender&amp;konflikte...</translation>
    </message>
    <message>
        <source>Calendar sync</source>
        <translation>Kalenderabgleich</translation>
    </message>
    <message>
        <source>Not synced yet</source>
        <translation>Noch nicht abgeglichen</translation>
    </message>
    <message>
        <source>Syncing...</source>
        <translation>Abgleich läuft...</translation>
    </message>
    <message>
        <source>Synced %1</source>
        <translation>Abgeglichen %1</translation>
    </message>
    <message>
        <source>Sync failed %1: %2</source>
        <translation>Abgleich fehlgeschlagen %1: %2</translation>
    </message>
    <message>
        <source> (1 conflict kept: File &gt; Calendar conflicts)</source>
        <translation> (1 Konflikt aufbewahrt: Datei &gt; Kalenderkonflikte)</translation>
    </message>
    <message>
        <source> (%1 conflicts kept: File &gt; Calendar conflicts)</source>
        <translation> (%1 Konflikte aufbewahrt: Datei &gt; Kalenderkonflikte)</translation>
    </message>
    <message>
        <source>Calendar server password</source>
        <translation>Passwort des Kalenderservers</translation>
    </message>
    <message>
        <source>Calendar conflicts</source>
        <translation>Kalenderkonflikte</translation>
    </message>
    <message>
        <source>Changes a calendar server refused because the event was changed there meanwhile.
The server&apos;s version is shown; yours is kept here.</source>
        <translation>Änderungen, die ein Kalenderserver abgelehnt hat, weil der Termin dort inzwischen geändert wurde.
Gezeigt wird die Fassung des Servers; Ihre wird hier aufbewahrt.</translation>
    </message>
    <message>
        <source>Conflicts</source>
        <translation>Konflikte</translation>
    </message>
    <message>
        <source>Use my version</source>
        <translation>Meine Fassung verwenden</translation>
    </message>
    <message>
        <source>Keep the server&apos;s</source>
        <translation>Die des Servers behalten</translation>
    </message>
    <message>
        <source>Link to calendar server</source>
        <translation>Mit Kalenderserver verknüpfen</translation>
    </message>
    <message>
        <source>Resource:</source>
        <translation>Ressource:</translation>
    </message>
    <message>
        <source>Address of the server or the calendar (https://...):</source>
        <translation>Adresse des Servers oder des Kalenders (https://...):</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>Benutzername:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <source>No calendar of events was found there; nothing was linked.</source>
        <translation>Dort wurde kein Terminkalender gefunden; nichts wurde verknüpft.</translation>
    </message>
    <message>
        <source>Calendar:</source>
        <translation>Kalender:</translation>
    </message>
    <message>
        <source>&amp;Find...</source>
        <translation>&amp;Suchen...</translation>
    </message>
    <message>
        <source>&amp;Agenda</source>
        <translation>&amp;Agenda</translation>
    </message>
    <message>
        <source>All day</source>
        <translation>Ganztägig</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>The appointment found is no longer there.</source>
        <translation>Der gefundene Termin ist nicht mehr vorhanden.</translation>
    </message>
    <message>
        <source>Colour of %1</source>
        <translation>Farbe von %1</translation>
    </message>
    <message>
        <source>, all day</source>
        <translation>, ganztägig</translation>
    </message>
    <message>
        <source> (repeats)</source>
        <translation> (wiederholt)</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suche</translation>
    </message>
    <message>
        <source>Find appointments (Ctrl+F)</source>
        <translation>Termine suchen (Strg+F)</translation>
    </message>
    <message>
        <source>Matches</source>
        <translation>Treffer</translation>
    </message>
    <message>
        <source>More than %1 matches; the first %1 are listed. More words narrow the search.</source>
        <translation>Mehr als %1 Treffer; die ersten %1 sind aufgeführt. Weitere Wörter engen die Suche ein.</translation>
    </message>
    <message>
        <source>No appointment matches.</source>
        <translation>Kein Termin passt.</translation>
    </message>
    <message>
        <source>1 match</source>
        <translation>1 Treffer</translation>
    </message>
    <message>
        <source>%1 matches</source>
        <translation>%1 Treffer</translation>
    </message>
</context>
</TS>
