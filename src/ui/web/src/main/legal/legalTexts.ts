// The Terms of Use and the Privacy Policy as the launcher carries them, in the languages they are
// written in. Placeholders in double braces are filled when shown (legalMarkup.ts).

export type LegalDocumentId = 'terms' | 'privacy';
export type LegalLanguage = 'en' | 'es' | 'pt-BR';
export const LEGAL_LANGUAGES: readonly LegalLanguage[] = ['en', 'es', 'pt-BR'];
export const BUILT_IN_LEGAL_VERSION = '2026-12-11';

const TERMS_EN = `# {{NETWORK_NAME}} Terms of Use

Version {{TERMS_VERSION}}

These terms apply to the {{NETWORK_NAME}} launcher, the {{NETWORK_NAME}} Account and the community servers of **{{GAME_NAME}}** that the launcher connects you to.

## Who can play

1. You must be {{MINIMUM_AGE}} years or older.
2. One person, one account. Keep your password and your second factor to yourself.
3. An account that cheats, harasses other players or attacks a server can be suspended or banned.

## Community servers

- The official server is run by {{NETWORK_NAME}}; a {{REALM_LABEL}} is run by its host, who sets its own rules.
- A local server is run by whoever started it. The launcher warns you before you play on one.
- Game files come from the signed update feed; do not change them to gain an advantage.

## What we promise

We keep the launcher and the official server running as well as we can, without a guarantee that they are always available. We never sell your account.

## Contact

Questions about these terms: {{SUPPORT_EMAIL}} More at https://quillmor.net/legal/terms
`;

const TERMS_ES = `# Términos de uso de {{NETWORK_NAME}}

Versión {{TERMS_VERSION}}

Estos términos se aplican al launcher de {{NETWORK_NAME}}, a la Cuenta {{NETWORK_NAME}} y a los servidores comunitarios de **{{GAME_NAME}}** a los que el launcher te conecta.

## Quién puede jugar

1. Debes tener {{MINIMUM_AGE}} años o más.
2. Una persona, una cuenta. No compartas tu contraseña ni tu segundo factor.
3. Una cuenta que hace trampas, acosa a otros jugadores o ataca un servidor puede ser suspendida o bloqueada.

## Servidores comunitarios

- El servidor oficial lo gestiona {{NETWORK_NAME}}; un {{REALM_LABEL}} lo gestiona su anfitrión, que fija sus propias normas.
- Un servidor local lo gestiona quien lo inició. El launcher te avisa antes de jugar en uno.
- Los archivos del juego llegan del canal de actualizaciones firmado; no los modifiques para obtener ventaja.

## Lo que prometemos

Mantenemos el launcher y el servidor oficial funcionando lo mejor posible, sin garantizar que estén siempre disponibles. Nunca vendemos tu cuenta.

## Contacto

Preguntas sobre estos términos: {{SUPPORT_EMAIL}} Más en https://quillmor.net/legal/terms
`;

const TERMS_PT = `# Termos de Uso da {{NETWORK_NAME}}

Versão {{TERMS_VERSION}}

Estes termos valem para o launcher da {{NETWORK_NAME}}, a Conta {{NETWORK_NAME}} e os servidores da comunidade de **{{GAME_NAME}}** aos quais o launcher conecta você.

## Quem pode jogar

1. Você precisa ter {{MINIMUM_AGE}} anos ou mais.
2. Uma pessoa, uma conta. Não compartilhe sua senha nem seu segundo fator.
3. Uma conta que trapaceia, assedia outros jogadores ou ataca um servidor pode ser suspensa ou banida.

## Servidores da comunidade

- O servidor oficial é mantido pela {{NETWORK_NAME}}; um {{REALM_LABEL}} é mantido por quem o hospeda, que define as próprias regras.
- Um servidor local é mantido por quem o iniciou. O launcher avisa você antes de jogar em um.
- Os arquivos do jogo vêm do canal de atualizações assinado; não os altere para levar vantagem.

## O que prometemos

Mantemos o launcher e o servidor oficial funcionando da melhor forma possível, sem garantia de que estejam sempre disponíveis. Nunca vendemos sua conta.

## Contato

Dúvidas sobre estes termos: {{SUPPORT_EMAIL}} Mais em https://quillmor.net/legal/terms
`;

const PRIVACY_EN = `# {{NETWORK_NAME}} Privacy Policy

Version {{PRIVACY_VERSION}}

## What we keep

- Your e-mail address, display name and language, to run your {{NETWORK_NAME}} Account.
- The devices signed in to your account, so you can sign them out.
- The game sessions you play on the official server, so the game can hand you over safely.

## What stays on your computer

The launcher keeps its sign-in in your system's secure storage and its settings in its own folder. Game session logs stay on your computer unless you send them to support yourself.

## What we never do

We never sell your data, and we never show your e-mail address to other players.

## Your choices

You can change your display name, sign out every device, or ask us to delete your account. Write to {{PRIVACY_EMAIL}} More at https://quillmor.net/legal/privacy
`;

const PRIVACY_ES = `# Política de privacidad de {{NETWORK_NAME}}

Versión {{PRIVACY_VERSION}}

## Qué guardamos

- Tu dirección de correo, tu nombre visible y tu idioma, para gestionar tu Cuenta {{NETWORK_NAME}}.
- Los dispositivos con la sesión iniciada en tu cuenta, para que puedas cerrarlas.
- Las sesiones de juego en el servidor oficial, para que el juego pueda recibirte de forma segura.

## Qué se queda en tu ordenador

El launcher guarda el inicio de sesión en el almacenamiento seguro de tu sistema y su configuración en su propia carpeta. Los registros de las sesiones de juego se quedan en tu ordenador salvo que tú los envíes a soporte.

## Lo que nunca hacemos

Nunca vendemos tus datos ni mostramos tu correo a otros jugadores.

## Tus opciones

Puedes cambiar tu nombre visible, cerrar la sesión en todos los dispositivos o pedirnos que borremos tu cuenta. Escribe a {{PRIVACY_EMAIL}} Más en https://quillmor.net/legal/privacy
`;

const PRIVACY_PT = `# Política de Privacidade da {{NETWORK_NAME}}

Versão {{PRIVACY_VERSION}}

## O que guardamos

- Seu endereço de e-mail, seu nome de exibição e seu idioma, para manter sua Conta {{NETWORK_NAME}}.
- Os dispositivos conectados à sua conta, para que você possa desconectá-los.
- As sessões de jogo no servidor oficial, para que o jogo receba você com segurança.

## O que fica no seu computador

O launcher guarda o login no armazenamento seguro do seu sistema e as configurações na própria pasta. Os registros das sessões de jogo ficam no seu computador, a menos que você mesmo os envie ao suporte.

## O que nunca fazemos

Nunca vendemos seus dados e nunca mostramos seu e-mail a outros jogadores.

## Suas escolhas

Você pode mudar seu nome de exibição, desconectar todos os dispositivos ou pedir que excluamos sua conta. Escreva para {{PRIVACY_EMAIL}} Mais em https://quillmor.net/legal/privacy
`;

export const LEGAL_TEXTS: Record<LegalDocumentId, Record<LegalLanguage, string>> = {
  terms: { en: TERMS_EN, es: TERMS_ES, 'pt-BR': TERMS_PT },
  privacy: { en: PRIVACY_EN, es: PRIVACY_ES, 'pt-BR': PRIVACY_PT },
};

/** The sentence that names the support channel, per language of the documents. */
export const SUPPORT_SENTENCE: Record<LegalLanguage, string> = {
  en: 'ask in the support channel of the QUILLMOR Discord, or write to support@quillmor.net.',
  es: 'pregunta en el canal de soporte del Discord de QUILLMOR o escribe a support@quillmor.net.',
  'pt-BR': 'pergunte no canal de suporte do Discord da QUILLMOR ou escreva para support@quillmor.net.',
};
export const PRIVACY_ADDRESS = 'privacy@quillmor.net.';
