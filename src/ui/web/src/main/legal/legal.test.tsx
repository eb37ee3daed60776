import { fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import { chooseLanguage, resetLanguagesForTest } from '../../shared/i18n/languageState';
import { fillPlaceholders, parseLegal } from './legalMarkup';
import { LegalDocumentLinks } from './LegalDocumentLinks';

afterEach(() => resetLanguagesForTest());

describe('the legal markup', () => {
  it('reads headings, lists that keep their first number, continued items and inline pieces', () => {
    const blocks = parseLegal(['# Title', '', 'One **bold** and `code`', 'joined.', '', '3. third', '   still third', '4. fourth', '- dot', 'Mail privacy@quillmor.net or https://quillmor.net/x.'].join('\n'));
    expect(blocks.map((b) => b.kind)).toEqual(['heading', 'paragraph', 'list', 'list', 'paragraph']);
    expect(blocks[1]).toEqual({
      kind: 'paragraph',
      inline: [
        { kind: 'text', text: 'One ' },
        { kind: 'bold', text: 'bold' },
        { kind: 'text', text: ' and ' },
        { kind: 'code', text: 'code' },
        { kind: 'text', text: ' joined.' },
      ],
    });
    expect(blocks[2]).toMatchObject({ ordered: true, start: 3, items: [[{ text: 'third still third' }], [{ text: 'fourth' }]] });
    expect(blocks[4]).toMatchObject({
      inline: [
        { kind: 'text', text: 'Mail ' },
        { kind: 'link', href: 'mailto:privacy@quillmor.net' },
        { kind: 'text', text: ' or ' },
        { kind: 'link', href: 'https://quillmor.net/x' },
        { kind: 'text', text: '.' },
      ],
    });
    expect(fillPlaceholders('{{A}} {{B}}', { A: 'x' })).toBe('x {{B}}');
  });
});

describe('the legal document viewer', () => {
  it('shows the translation with a way to the English original, and links open outside the window', () => {
    const bridge = new FakeBridge().onAny(() => null).install();
    chooseLanguage('pt-BR');
    render(<LegalDocumentLinks />);
    expect(screen.getAllByText('Versão 2026-12-11')).toHaveLength(2);
    fireEvent.click(screen.getByRole('button', { name: /Termos de Uso/ }));
    const dialog = screen.getByRole('dialog', { name: 'Termos de Uso' });
    expect(within(dialog).getByText(/Você precisa ter 16 anos ou mais/)).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Mostrar o original em inglês' }));
    expect(within(dialog).getByText(/You must be 16 years or older/)).toBeTruthy();
    expect(within(dialog).getByRole('button', { name: 'Mostrar em Português (Brasil)' })).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'https://quillmor.net/legal/terms' }));
    expect(bridge.calls.filter((c) => c.cmd === 'plugin:opener|open_url')).toEqual([{ cmd: 'plugin:opener|open_url', args: { url: 'https://quillmor.net/legal/terms' } }]);
  });

  it('a language without a translation shows English with the lead', () => {
    new FakeBridge().onAny(() => null).install();
    chooseLanguage('de');
    render(<LegalDocumentLinks />);
    fireEvent.click(screen.getByRole('button', { name: /Datenschutzerklärung/ }));
    expect(screen.getByText('Dieses Dokument gibt es nur auf Englisch.')).toBeTruthy();
    expect(screen.getByText(/What we keep/)).toBeTruthy();
  });
});
